# What `cmake --install` (and the Debian package) puts under the prefix: the program, its Jet
# helper, sound and print modules, the menu entry's launcher, the icon, the menu entry with its AppStream
# description, the manual page, the copyright and changelog, and the sample catalogue and CD that the menu entry starts on
# until `tarvolin --setup` has set up a CD of the user's own.
include(GNUInstallDirs)
set(TARVOLIN_APP_ID org.tarvolin.cd96)
# The helper is no command of its own: it lives with the program's private files.
set(TARVOLIN_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/tarvolin)
set(TARVOLIN_MAINTAINER "The Tarvolin CD '96 front end team <tarvolin@example.org>")

function(tarvolin_install_data)
  set(made ${CMAKE_BINARY_DIR}/data)
  # The launcher finds the program and the sample from where it lies.
  set(launcher_dir ${CMAKE_INSTALL_PREFIX}/${TARVOLIN_HELPER_DIR})
  file(RELATIVE_PATH TARVOLIN_PREFIX_FROM_LAUNCHER ${launcher_dir} ${CMAKE_INSTALL_PREFIX})
  configure_file(${CMAKE_SOURCE_DIR}/data/tarvolin-launch.in ${made}/tarvolin-launch @ONLY)
  install(PROGRAMS ${made}/tarvolin-launch DESTINATION ${TARVOLIN_HELPER_DIR})

  # Made at install time, so that they name the prefix given to `cmake --install --prefix`.
  install(CODE "
    set(TARVOLIN_APP_ID ${TARVOLIN_APP_ID})
    set(PROJECT_VERSION ${PROJECT_VERSION})
    set(TARVOLIN_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/${TARVOLIN_HELPER_DIR}/tarvolin-launch\")
    configure_file(${CMAKE_SOURCE_DIR}/data/tarvolin.desktop.in ${made}/${TARVOLIN_APP_ID}.desktop @ONLY)
    configure_file(${CMAKE_SOURCE_DIR}/data/tarvolin.metainfo.xml.in ${made}/${TARVOLIN_APP_ID}.metainfo.xml @ONLY)
  ")
  install(FILES ${made}/${TARVOLIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${made}/${TARVOLIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The manual page and the changelog compressed as Debian keeps them (no name, no time stamp,
  # so that two builds give the same bytes), and the copyright.
  configure_file(${CMAKE_SOURCE_DIR}/data/tarvolin.1 ${made}/tarvolin.1 @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/data/debian/changelog.in ${made}/changelog @ONLY)
  set(compressed)
  foreach(file tarvolin.1 changelog)
    add_custom_command(OUTPUT ${made}/${file}.gz
      COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${made}/${file} ${made}/${file}.gz
      DEPENDS ${made}/${file} VERBATIM)
    list(APPEND compressed ${made}/${file}.gz)
  endforeach()
  add_custom_target(tarvolin_docs ALL DEPENDS ${compressed})
  install(FILES ${made}/tarvolin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${made}/changelog.gz ${CMAKE_SOURCE_DIR}/data/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_BINARY_DIR}/sample/TARVOLIN.MDB DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvolin/sample)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/sample/cd DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvolin/sample)
endfunction()
