# The kiosk's systemd unit (docs/kiosk.md), made at install time with the
# program's path where that install puts it (the prefix cpack or
# `cmake --install --prefix` gives). Installed among the package's examples,
# off until a person copies and enables it: it names a user that the
# package does not create. Included by the top-level CMakeLists.txt after
# packaging.cmake, which names the documentation folder.
set(SHAPES_KIOSK_UNIT_IN ${CMAKE_CURRENT_LIST_DIR}/shapes-kiosk.service.in)
# Each install makes its own, in a file of its own, so that installs of one
# build at once do not share a file; file(INSTALL) puts it in place, its
# folders with the install's folder modes (CPack's 0755, whatever the
# umask). An install into this build's own folder is CPack's staging of an
# archive, which is unpacked anywhere: its unit names the program where
# the configured prefix puts it, not the staging folder.
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  string(FIND \"\${prefix}/\" [[${PROJECT_BINARY_DIR}/]] staged)
  if(staged EQUAL 0)
    set(prefix [[${CMAKE_INSTALL_PREFIX}]])
  endif()
  set(CMAKE_INSTALL_FULL_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
  if(NOT IS_ABSOLUTE \"\${CMAKE_INSTALL_FULL_BINDIR}\")
    set(CMAKE_INSTALL_FULL_BINDIR \"\${prefix}/\${CMAKE_INSTALL_FULL_BINDIR}\")
  endif()
  string(SHA1 install \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(made [[${CMAKE_CURRENT_BINARY_DIR}]])
  set(made \"\${made}/kiosk/\${install}/shapes-kiosk.service\")
  configure_file([[${SHAPES_KIOSK_UNIT_IN}]] \"\${made}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${SHAPES_DOC_DIR}/examples\" TYPE FILE
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES \"\${made}\")")
