# What is installed beside the program, and the packages of it made by
# cpack (scripts/package): a zip on Windows; elsewhere a .tar.gz, and a
# Debian package where dpkg-shlibdeps can compute its dependencies.
#
# Install components:
#   Unspecified  the program, and where it has them its manual page and README
#   licence      LICENSE
#   debian       the Debian package's copyright and changelogs (only asked for
#                by cpack's DEB generator; not part of a plain cmake --install)
# The .tar.gz and the zip hold Unspecified and licence; the Debian package
# holds Unspecified and debian, whose copyright file carries the licence.

# CHANGELOG's newest release (release.cmake): its version must be the
# project's, and its date, SHAPES_RELEASE_DATE, dates the manual page and
# the metainfo.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
if(NOT SHAPES_RELEASE_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG's newest release is ${SHAPES_RELEASE_VERSION}, the project's "
                      "version ${PROJECT_VERSION}: add the release to CHANGELOG")
endif()

set(SHAPES_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/shapes-demo)
set(licence_name LICENSE)
if(WIN32)
  # Beside the program, where a Windows user looks; .txt opens in Notepad.
  set(SHAPES_DOC_DIR ${CMAKE_INSTALL_BINDIR})
  set(licence_name LICENSE.txt)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${SHAPES_DOC_DIR}
        RENAME ${licence_name} COMPONENT licence)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${SHAPES_DOC_DIR})

# The tools that make the packages, found by their own answers
# (cmake/tools.cmake). shapes_packaging_tool(TOOL CONSEQUENCE) sets
# SHAPES_TOOL_<TOOL>; where it is missing, a build whose packages are
# published (SHAPES_PUBLISHED, which the presets of CMakePresets.json that
# make them set) stops in one line naming the package to install, and any other
# warns once, saying CONSEQUENCE, or says nothing where CONSEQUENCE is empty
# (a tool only cpack runs: normalise.cmake stops without GNU tar, zip or
# dd, and without dpkg-shlibdeps there is no .deb).
include(${PROJECT_SOURCE_DIR}/cmake/tools.cmake)
function(shapes_packaging_tool tool consequence)
  shapes_find_tool(${tool})
  if(SHAPES_TOOL_${tool})
    return()
  elseif(SHAPES_PUBLISHED)
    message(FATAL_ERROR "The packages need ${tool}: ${SHAPES_TOOL_${tool}_WHY}")
  elseif(consequence)
    message(WARNING "${SHAPES_TOOL_${tool}_WHY}: ${consequence}")
  endif()
endfunction()

# Files compressed as Debian wants them (gzip -9n: no name, no time stamp),
# made in the build: shapes_gzip(TARGET SOURCE) makes build/gz/NAME.gz.
if(UNIX)
  shapes_packaging_tool(gzip "the manual page is installed uncompressed")
endif()
function(shapes_gzip target source)
  get_filename_component(name "${source}" NAME)
  set(out ${PROJECT_BINARY_DIR}/gz/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/gz/${name}
    COMMAND ${SHAPES_TOOL_gzip} -9nf ${PROJECT_BINARY_DIR}/gz/${name}
    DEPENDS ${source} VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()

# The manual page, where man looks for it.
if(UNIX)
  configure_file(${PROJECT_SOURCE_DIR}/man/shapes-demo.1.in ${PROJECT_BINARY_DIR}/man/shapes-demo.1
                 @ONLY)
  if(SHAPES_TOOL_gzip)
    shapes_gzip(manual_page ${PROJECT_BINARY_DIR}/man/shapes-demo.1)
    install(FILES ${PROJECT_BINARY_DIR}/gz/shapes-demo.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${PROJECT_BINARY_DIR}/man/shapes-demo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# Stripped as Debian strips (dh_strip): the compiler's .comment and the
# .note section go too, which cmake --install --strip keeps.
if(UNIX AND CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/shapes-demo\"
        RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"objcopy could not strip shapes-demo\")
      endif()
    endif()")
endif()

set(CPACK_PACKAGE_NAME shapes-demo)
include(${CMAKE_CURRENT_LIST_DIR}/licence.cmake)
set(CPACK_PACKAGE_VENDOR "${SHAPES_COPYRIGHT_HOLDER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "A full-screen GLUT window that redraws a red triangle and a light
blue square in perspective on black. Escape quits, the Up arrow gives
full screen, the Down arrow a 500x500 window.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
# Neither version control, nor build trees, nor the browser tests' npm
# modules go into the source package: patterns of paths inside the tree,
# which CPack matches against whole paths (a tree inside a folder named
# build* is packed too). CPack writes them into its configuration as they
# are, to be read again, so their backslashes are doubled.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" tree_pattern "${PROJECT_SOURCE_DIR}")
set(ignored "^${tree_pattern}/(.*/)?\\.git(/|$)" "^${tree_pattern}/(.*/)?build[^/]*/"
            "^${tree_pattern}/(.*/)?node_modules/")
string(REPLACE "\\" "\\\\" CPACK_SOURCE_IGNORE_FILES "${ignored}")

# The same bytes from the same commit, whoever packs it, wherever, whenever.
# Folders are 0755 whatever the umask (CPack installs into its staging tree
# with these); the files' own modes come from the install rules.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# CPack's .tar.gz and zip are packed again in a fixed order with fixed owners
# (normalise.cmake says why), GNU tar and gzip making the one, Info-ZIP's
# zip the other; dd sets the modes of the .deb's ar members, and
# dpkg-shlibdeps computes its dependencies.
shapes_packaging_tool(gnu-tar "")
if(WIN32)
  shapes_packaging_tool(info-zip "")
else()
  shapes_packaging_tool(dd "")
  shapes_packaging_tool(dpkg-shlibdeps "")
endif()
set(CPACK_SHAPES_TAR "${SHAPES_TOOL_gnu-tar}")
set(CPACK_SHAPES_GZIP "${SHAPES_TOOL_gzip}")
set(CPACK_SHAPES_ZIP "${SHAPES_TOOL_info-zip}")
set(CPACK_SHAPES_DD "${SHAPES_TOOL_dd}")
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/normalise.cmake)

# Which components each generator packs (see above), read by cpack for each.
# The source package installs no project: the tree is copied as it is, and
# source-package.cmake writes into the copy the time this build uses. Before
# that, the one time of the build (release.cmake) where the environment
# gives none: CPack stamps SOURCE_DATE_EPOCH on every member and leaves the
# time out of gzip's headers, and otherwise takes the files' and the
# clock's. The DEB generator runs the dpkg-shlibdeps found here, which its
# own search then leaves alone.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackComponents.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
if(\"\$ENV{SOURCE_DATE_EPOCH}\" STREQUAL \"\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/release.cmake\")
  set(ENV{SOURCE_DATE_EPOCH} \${SHAPES_SOURCE_DATE_EPOCH})
endif()
if(NOT CPACK_INSTALL_CMAKE_PROJECTS)
  set(CPACK_PRE_BUILD_SCRIPTS \"${CMAKE_CURRENT_LIST_DIR}/source-package.cmake\")
elseif(CPACK_GENERATOR STREQUAL \"DEB\")
  set(SHLIBDEPS_EXECUTABLE \"${SHAPES_TOOL_dpkg-shlibdeps}\")
  set(CPACK_INSTALL_CMAKE_PROJECTS
      \"${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/\"
      \"${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/\")
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS
      \"${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/\"
      \"${PROJECT_BINARY_DIR};${PROJECT_NAME};licence;/\")
endif()
")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
  # A cross-build's packages are for the Debian architecture of the
  # toolchain's GNU triplet, not this machine's, and the tarball's name
  # says which (shapes-demo-VERSION-Linux-arm64.tar.gz).
  if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
    shapes_packaging_tool(dpkg-architecture "the packages' names do not say their architecture")
  endif()
  if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE AND SHAPES_TOOL_dpkg-architecture)
    execute_process(COMMAND ${SHAPES_TOOL_dpkg-architecture} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  endif()
  if(SHAPES_TOOL_dpkg-shlibdeps AND SHAPES_TOOL_gzip)
    include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
  endif()
endif()

include(CPack)
