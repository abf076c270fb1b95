# The Debian package: shapes-demo_VERSION-REVISION_ARCH.deb, its
# dependencies computed from the program's shared libraries, with the
# machine-readable copyright file and the changelogs Debian asks for.
# Included by packaging.cmake, where dpkg-shlibdeps and gzip have said what
# they are (cmake/tools.cmake) and release.cmake is included.
#
# The maintainer is SHAPES_PACKAGE_MAINTAINER; without it, as Debian's own
# tools take it, DEBFULLNAME (else NAME) and DEBEMAIL (else EMAIL) from the
# environment at configure time. lintian -EvIL +pedantic finds nothing in
# it but what the packager has to settle: with no maintainer at all, the
# Maintainer field says so, and lintian calls it a malformed contact (the
# changelog's trailers stay well-formed, signed by a placeholder).

set(SHAPES_PACKAGE_MAINTAINER "" CACHE STRING
    "The Debian package's maintainer, as \"Name <address>\"; set by whoever packages it")
set(SHAPES_DEBIAN_REVISION 1 CACHE STRING
    "The Debian revision: the package's version is PROJECT_VERSION-REVISION")
set(maintainer_name "$ENV{DEBFULLNAME}")
if(maintainer_name STREQUAL "")
  set(maintainer_name "$ENV{NAME}")
endif()
set(maintainer_address "$ENV{DEBEMAIL}")
if(maintainer_address STREQUAL "")
  set(maintainer_address "$ENV{EMAIL}")
endif()
# DEBEMAIL may carry the name too: "Name <address>".
if(maintainer_address MATCHES "^(.*[^ ]) *<([^>]+)>$")
  if(maintainer_name STREQUAL "")
    set(maintainer_name "${CMAKE_MATCH_1}")
  endif()
  set(maintainer_address "${CMAKE_MATCH_2}")
endif()
if(SHAPES_PACKAGE_MAINTAINER)
  set(debian_maintainer "${SHAPES_PACKAGE_MAINTAINER}")
  set(debian_signer "${SHAPES_PACKAGE_MAINTAINER}")
elseif(NOT maintainer_name STREQUAL "" AND NOT maintainer_address STREQUAL "")
  set(debian_maintainer "${maintainer_name} <${maintainer_address}>")
  set(debian_signer "${debian_maintainer}")
else()
  set(debian_maintainer "unset (configure with -DSHAPES_PACKAGE_MAINTAINER='Name <address>')")
  # A trailer must be "Name <address>  date": a placeholder that names no one.
  set(debian_signer "unset <unset@unset.invalid>")
endif()
if(NOT SHAPES_HARDEN)
  message(STATUS "SHAPES_HARDEN is OFF: the Debian package is built without hardening")
endif()

list(APPEND CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SHAPES_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${debian_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Debian's own: dpkg-deb then makes root/root 0755 folders as Debian wants.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(debian_dir ${PROJECT_BINARY_DIR}/debian)

# copyright, in Debian's machine-readable format, with LICENSE's copyright
# line and text ("Expat" is Debian's name for the MIT licence).
include(${CMAKE_CURRENT_LIST_DIR}/licence.cmake)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence_text)
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" licence_text "${licence_text}")
string(REGEX REPLACE "\n+$" "" licence_text "${licence_text}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REGEX REPLACE "\n" "\n " licence_text "${licence_text}")
file(WRITE ${debian_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: shapes-demo

Files: *
Copyright: ${SHAPES_COPYRIGHT}
License: Expat

License: Expat
 ${licence_text}
")

# changelog.Debian: one entry a release of CHANGELOG, signed by the
# maintainer on the release's date; changelog: CHANGELOG itself, the
# upstream changelog.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG changelog_lines)
set(debian_changelog "")
set(in_release FALSE)
macro(close_release)
  if(in_release)
    string(APPEND debian_changelog "\n -- ${debian_signer}  ${release_RFC5322}\n\n")
  endif()
endmacro()
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "${SHAPES_RELEASE_LINE}")
    close_release()
    set(in_release TRUE)
    # Signed at the release's time (release.cmake), by which two releases
    # of one day are told apart.
    shapes_release("${line}" release)
    string(APPEND debian_changelog "shapes-demo (${release_VERSION}-${SHAPES_DEBIAN_REVISION})"
                                   " unstable; urgency=medium\n\n")
  elseif(in_release AND line MATCHES "^- (.*)")
    string(APPEND debian_changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(in_release AND line MATCHES "^  (.*)")
    string(APPEND debian_changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
close_release()
string(REGEX REPLACE "\n+$" "\n" debian_changelog "${debian_changelog}")
file(WRITE ${debian_dir}/changelog.Debian "${debian_changelog}")
configure_file(${PROJECT_SOURCE_DIR}/CHANGELOG ${debian_dir}/changelog COPYONLY)

shapes_gzip(debian_changelog ${debian_dir}/changelog.Debian)
shapes_gzip(upstream_changelog ${debian_dir}/changelog)
install(FILES ${debian_dir}/copyright ${PROJECT_BINARY_DIR}/gz/changelog.Debian.gz
              ${PROJECT_BINARY_DIR}/gz/changelog.gz
        DESTINATION ${SHAPES_DOC_DIR} COMPONENT debian EXCLUDE_FROM_ALL)
