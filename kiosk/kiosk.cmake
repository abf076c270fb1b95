# The kiosk's systemd unit (docs/kiosk.md), made at install time with the
# program's path where that install puts it (the prefix cpack or
# `cmake --install --prefix` gives). Installed among the package's examples,
# off until a person copies and enables it: it names a user that the
# package does not create. Included by the top-level CMakeLists.txt after
# packaging.cmake, which names the documentation folder.
set(SHAPES_KIOSK_UNIT_IN ${CMAKE_CURRENT_LIST_DIR}/shapes-kiosk.service.in)
set(kiosk_unit ${PROJECT_BINARY_DIR}/kiosk/shapes-kiosk.service)
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
  if(NOT IS_ABSOLUTE \"\${CMAKE_INSTALL_FULL_BINDIR}\")
    set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/\${CMAKE_INSTALL_FULL_BINDIR}\")
  endif()
  configure_file([[${SHAPES_KIOSK_UNIT_IN}]] [[${kiosk_unit}]] @ONLY)")
install(FILES ${kiosk_unit} DESTINATION ${SHAPES_DOC_DIR}/examples)
