#!/usr/bin/env bash
# Sets up, builds and runs the Tarvolin CD '96 front end on Debian 12.
#   ./build.sh run     build, then start the program on the bundled sample CD
#   ./build.sh test    build, then run the whole test suite
#   ./build.sh bench   build optimised, then run the benchmarks
#   ./build.sh asan    build with AddressSanitizer and UBSan, then run the whole test suite
#   ./build.sh tsan    build with ThreadSanitizer, then run the tests that use threads
#   ./build.sh fuzz    build the libFuzzer targets with clang, then run each for 60 s
#   ./build.sh deb     build with Debian's flags, then make tarvolin_<version>_<arch>.deb here
#   ./build.sh tidy    build, then check the sources with clang-tidy (.clang-tidy) and their layout
#                      with clang-format (.clang-format)
#   ./build.sh format  lay the sources out as .clang-format says
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
top=$PWD

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev libgl-dev
  libsqlite3-dev sqlite3 mdbtools mdbtools-dev
  libiso9660-dev xorriso libxcb1-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth imagemagick poppler-utils appstream desktop-file-utils
  fonts-dejavu-core libfontconfig-dev time
  fonts-liberation2 qt6-base-private-dev at-spi2-core dbus-daemon libglib2.0-bin
  xdotool dbus-bin python3-gi gir1.2-atspi-2.0 openbox x11-utils
  libcups2-dev cups cups-client cups-filters
  dpkg-dev lintian
  pulseaudio pulseaudio-utils xdg-utils file gdb
)
# Wine is left to the user (it is large); where it is installed, the end-to-end test builds small
# Windows programs for it.
if command -v wine >/dev/null 2>&1; then
  packages+=(gcc-mingw-w64-x86-64-win32 gcc-mingw-w64-i686-win32)
fi

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local line="apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive $line) >/tmp/tarvolin-apt.log 2>&1 ||
      { cat /tmp/tarvolin-apt.log; exit 1; }
  elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive $line
  else
    echo "These Debian packages are missing. Install them as root, then run this again:"
    echo "  apt-get update && $line"
    exit 1
  fi
}

build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
}

# The C++ sources of ours that the layout rules cover.
sources() {
  git -C "$top" ls-files -z -- '*.cpp' '*.h'
}

cmd=${1:-}
case "$cmd" in
  run)
    install_missing
    build dev
    exec "$top/build/dev/bin/tarvolin-run" "${@:2}"
    ;;
  test)
    install_missing
    preset=dev
    [ "${CI:-}" = true ] && preset=ci
    build "$preset"
    ctest --preset "$preset" -j "$(nproc)"
    ;;
  asan)
    install_missing
    build asan
    ctest --preset asan -j "$(nproc)"
    ;;
  tsan)
    # Only the tests whose code runs threads: the catalogue read in parts, the early read, the
    # font warm-up, the text index of Find in All Games, the copy for a program's start (the presets
    # name them).
    install_missing
    build tsan
    ctest --preset tsan -j "$(nproc)"
    ;;
  fuzz)
    # clang and its libFuzzer and sanitizer runtimes, for these targets only: the other
    # builds use the system's GCC.
    packages+=(clang libclang-rt-14-dev)
    install_missing
    build fuzz
    "$top/fuzz/run.sh" "$top/build/fuzz" 60
    ;;
  deb)
    install_missing
    # The flags a Debian package build uses, hardening and all; CMake takes CPPFLAGS from none.
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
    build deb
    rm -rf "$top/build/deb/package"
    cpack --config "$top/build/deb/CPackConfig.cmake" -B "$top/build/deb/package" >/dev/null
    deb=$(cd "$top/build/deb/package" && ls tarvolin_*.deb)
    mv -f "$top/build/deb/package/$deb" "$top/$deb"
    lintian --fail-on error "$top/$deb"
    echo "made $top/$deb"
    ;;
  bench)
    install_missing
    build bench
    "$top/bench/run.sh" "$top/build/bench"
    ;;
  tidy)
    packages+=(clang-tidy clang-format)
    install_missing
    # clang-tidy reads the generated headers (the forms' ui_*.h), so the tree is built first;
    # in CI that is the tree the tests were built in.
    preset=dev
    [ "${CI:-}" = true ] && preset=ci
    build "$preset"
    run-clang-tidy -p "$top/build/$preset" -quiet -j "$(nproc)" "^$top/src/" >"$top/build/$preset/tidy.log" 2>&1 ||
      { grep -E -A3 'warning:|error:' "$top/build/$preset/tidy.log"; exit 1; }
    sources | xargs -0 clang-format --dry-run -Werror
    echo "clang-tidy and clang-format: clean"
    ;;
  format)
    packages+=(clang-format)
    install_missing
    sources | xargs -0 clang-format -i
    ;;
  *)
    echo "usage: ./build.sh run | test | bench | asan | tsan | fuzz | deb | tidy | format" >&2
    exit 2
    ;;
esac
