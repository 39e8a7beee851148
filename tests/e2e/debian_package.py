#!/usr/bin/python3
"""The Debian package as a user gets it: made by cpack from this build, checked by lintian,
unpacked with dpkg -x into a scratch root, and the program started from there as its menu entry
starts it, in a real X server: with no setup of the user's own it shows the sample's games.

    debian_package.py BUILD_DIR

Exit status 0: passed; 1: failed; 77: skipped, because a tool it needs is missing or the build
is a sanitizer build (its package, which would need the sanitizer runtimes, is none we ship).
"""
import glob
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import *  # noqa: E402,F401,F403

harness.begin(150, tools=["cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian"])
from harness import BUILD  # noqa: E402  set by begin()


def cache_value(name):
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return ""


def main():
    if any(cache_value(v).upper() in ("ON", "TRUE", "1") for v in ("TARVOLIN_SANITIZE", "TARVOLIN_TSAN")):
        skip("a sanitizer build: its package is none we ship (the dev and ci builds make and check it)")
    version = cache_value("CMAKE_PROJECT_VERSION")
    scratch, env = start_desktop()

    log("cpack")
    made = subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B",
                           os.path.join(scratch, "package")], capture_output=True, text=True, timeout=120)
    debs = glob.glob(os.path.join(scratch, "package", "*.deb"))
    check(made.returncode == 0 and len(debs) == 1, "cpack makes one package" +
          ("" if made.returncode == 0 else ":\n" + made.stdout + made.stderr))
    deb = debs[0]
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    check(os.path.basename(deb) == "tarvolin_%s_%s.deb" % (version, arch),
          "it is named " + os.path.basename(deb))

    def field(name):
        return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True).stdout.strip()
    depends = field("Depends")
    for lib in ("libc6", "libqt6widgets6", "libqt6multimedia6", "libqt6printsupport6", "libcups2",
                "libsqlite3-0", "libiso9660-11", "libmdb3"):
        check(re.search(r"(^|, )%s( \(|,|$)" % re.escape(lib), depends) is not None,
              "it depends on %s, found by dpkg-shlibdeps" % lib)
    recommends = [alt.strip() for alt in field("Recommends").split(",")]
    for part in ("wine", "xdg-utils", "cups"):
        check(part in recommends, "it recommends " + part)
    check(any("pulseaudio" in r for r in recommends), "it recommends a sound server: " +
          next((r for r in recommends if "pulse" in r), "none"))
    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True).stdout.splitlines()
    paths = [l.split()[-1] for l in listing]
    check(all(p.startswith("./usr/") for p in paths if p != "./"), "it installs to /usr only")

    log("lintian")
    linted = subprocess.run(["lintian", deb], capture_output=True, text=True, timeout=120)
    errors = [l for l in linted.stdout.splitlines() if l.startswith("E:")]
    check(not errors, "lintian reports no error" + ("" if not errors else ":\n" + "\n".join(errors)))
    for line in linted.stdout.splitlines():
        log("  lintian: " + line)

    log("dpkg -x, then the menu entry")
    root = os.path.join(scratch, "root")
    subprocess.run(["dpkg", "-x", deb, root], check=True, timeout=60)
    with open(os.path.join(root, "usr", "share", "applications", "org.tarvolin.cd96.desktop")) as f:
        exec_line = next(l[5:].strip() for l in f if l.startswith("Exec="))
    check(exec_line.startswith("/usr/"), "the menu entry starts " + exec_line)
    user = dict(env, HOME=os.path.join(scratch, "home"), XDG_DATA_HOME=os.path.join(scratch, "data"),
                XDG_CONFIG_HOME=os.path.join(scratch, "config"))
    user.pop("TARVOLIN_DRIVES", None)
    os.mkdir(user["HOME"])
    program_log = open(os.path.join(harness.SHOTS, "program.log"), "w")
    program = start([root + exec_line], env=user, cwd="/", stdout=program_log, stderr=subprocess.STDOUT)
    main_window = wait_for("the window \"%s\"" % TITLE, lambda: started_window(program), 30, on_the_bus)
    MAIN.append(main_window)
    titles = [r["Title"] for r in catalogue() if r["Title"]]
    wait_for("the sample's games in the list", lambda: list_entries() == titles, 15,
             lambda: "the list holds " + ", ".join(list_entries()))
    check(True, "the list holds the sample's %d games" % len(titles))
    wait_for("the first game in the title box", lambda: box_text("Game title") == titles[0], 10)
    check(True, "the first game is shown: " + titles[0])
    # The launcher execs the program: they are one process.
    check(os.readlink("/proc/%d/exe" % program.pid).startswith(root + "/usr/bin/"),
          "the program that runs is the unpacked one")
    screenshot("sample")
    menu("File", "Exit")
    click(find("push button", "Yes", root=window("Exit", 5)))
    try:
        code = program.wait(10)
    except subprocess.TimeoutExpired:
        fail("the program still runs 10 s after Exit was answered Yes")
    check(code == 0, "the program ended with status 0")


if __name__ == "__main__":
    run(main)
