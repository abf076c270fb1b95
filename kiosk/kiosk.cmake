# The kiosk's systemd unit (docs/kiosk.md), made at install time with the
# program's path where that install puts it (the prefix cpack or
# `cmake --install --prefix` gives). Installed among the package's examples,
# off until a person copies and enables it: it names a user that the
# package does not create. Included by the top-level CMakeLists.txt after
# packaging.cmake, which names the documentation folder.
set(SHAPES_KIOSK_UNIT_IN ${CMAKE_CURRENT_LIST_DIR}/shapes-kiosk.service.in)
# Each install makes its own, straight into place, so that installs of one
# build at once do not share a file.
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
  if(NOT IS_ABSOLUTE \"\${CMAKE_INSTALL_FULL_BINDIR}\")
    set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/\${CMAKE_INSTALL_FULL_BINDIR}\")
  endif()
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SHAPES_DOC_DIR}/examples/shapes-kiosk.service\")
  message(STATUS \"Installing: \${unit}\")
  configure_file([[${SHAPES_KIOSK_UNIT_IN}]] \"\${unit}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit}\")")
