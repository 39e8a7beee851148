# The Debian package: everything `cmake --install` puts under /usr, its dependencies worked out
# by dpkg-shlibdeps from the libraries the program, the Jet helper and the sound and print modules
# link, and the parts it works better with recommended. `./build.sh deb` makes it; so does
# `cpack --config <build>/CPackConfig.cmake`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvolin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarvolin CD '96 front end team")
set(CPACK_PACKAGE_CONTACT ${TARVOLIN_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browser for the game hints of the Tarvolin CD '96")
# The summary above is its first line; cpack indents these.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The front end of the game-hints CD The Tarvolin CD '96: it lists the
games of the CD's catalogue by category, operating system and publisher,
shows each game's overview, walkthrough, cheats and utility notes, prints
them, and copies the hex-editor kit or a game's utilities to a directory.

It reads the CD mounted in any letter case or an ISO 9660 image of it, and
the catalogue as the CD's Jet database or a SQLite copy. tarvolin --setup
sets a CD up as its installer did; until then the menu entry shows a
sample CD.")
# A browser of game hints, no game.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# wine starts the CD's two programs, xdg-utils opens the help texts in the desktop's editor,
# cups prints; the intro sound needs a sound server. The faces stand in for the CD's own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "wine, xdg-utils, cups, pipewire-pulse | pulseaudio, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# tarvolin_0.1_amd64.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
