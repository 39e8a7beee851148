# What `cmake --install` puts under the prefix: the program, its Jet helper, the icon, the menu
# entry with its AppStream description, and the sample CD with a velmaro.ini naming it, so the
# menu entry starts the program on the sample.
include(GNUInstallDirs)
set(TARVOLIN_APP_ID org.tarvolin.cd96)
set(TARVOLIN_SAMPLE_DIR ${CMAKE_INSTALL_FULL_DATADIR}/tarvolin/sample)
# The helper is no command of its own: it lives with the program's private files.
set(TARVOLIN_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/tarvolin)

function(tarvolin_install_data)
  # Made at install time, so that they name the prefix given to `cmake --install --prefix`.
  set(made ${CMAKE_BINARY_DIR}/data)
  install(CODE "
    set(TARVOLIN_APP_ID ${TARVOLIN_APP_ID})
    set(PROJECT_VERSION ${PROJECT_VERSION})
    set(TARVOLIN_SAMPLE_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/tarvolin/sample\")
    configure_file(${CMAKE_SOURCE_DIR}/data/tarvolin.desktop.in ${made}/${TARVOLIN_APP_ID}.desktop @ONLY)
    configure_file(${CMAKE_SOURCE_DIR}/data/tarvolin.metainfo.xml.in ${made}/${TARVOLIN_APP_ID}.metainfo.xml @ONLY)
    # The sample's CD root and installation directory as host paths: no drive map is needed.
    configure_file(${CMAKE_SOURCE_DIR}/data/velmaro.ini.in ${made}/velmaro.ini @ONLY NEWLINE_STYLE CRLF)
  ")
  install(FILES ${made}/${TARVOLIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${made}/${TARVOLIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${made}/velmaro.ini ${CMAKE_BINARY_DIR}/sample/TARVOLIN.MDB
          DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvolin/sample)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/sample/cd DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvolin/sample)
endfunction()
