# The packages of the installed program, made by cpack (scripts/package):
# a zip on Windows; elsewhere a .tar.gz, and a Debian package where
# dpkg-shlibdeps can compute its dependencies.
set(CPACK_PACKAGE_NAME shapes-demo)
set(CPACK_PACKAGE_VENDOR "shapes-demo developers")
set(CPACK_PACKAGE_CONTACT "shapes-demo developers" CACHE STRING "The packages' maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "OpenGL demonstration: a triangle and a square in perspective")
set(CPACK_PACKAGE_DESCRIPTION "A full-screen GLUT window that redraws a red triangle and a light
blue square in perspective on black. Escape quits, the Up arrow gives
full screen, the Down arrow a 500x500 window.")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(DPKG_SHLIBDEPS)
    include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
  endif()
endif()

include(CPack)
