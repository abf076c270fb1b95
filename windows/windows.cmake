# A Windows build: freeglut's DLL goes beside shapes-demo.exe, so that the
# program's folder runs as it is. Included by the top-level CMakeLists.txt
# once GLUT_TARGET and shapes-demo exist.
#
# SHAPES_GLUT_DLL: the DLL's path (a generator expression when freeglut's
# own package names it); empty with a static freeglut.

set(SHAPES_GLUT_DLL "")
get_target_property(glut_type ${GLUT_TARGET} TYPE)
if(glut_type STREQUAL "SHARED_LIBRARY")
  set(SHAPES_GLUT_DLL "$<TARGET_FILE:${GLUT_TARGET}>")
elseif(GLUT_TARGET STREQUAL "GLUT::GLUT" AND FREEGLUT_STATIC)
  # FindGLUT knows nothing of freeglut's static library and what it needs.
  set_property(TARGET GLUT::GLUT APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS FREEGLUT_STATIC)
  set_property(TARGET GLUT::GLUT APPEND PROPERTY INTERFACE_LINK_LIBRARIES winmm gdi32)
elseif(GLUT_TARGET STREQUAL "GLUT::GLUT")
  # FindGLUT finds the import library; the DLL is conventionally in the bin
  # folder beside its lib folder.
  get_filename_component(glut_lib_dir "${GLUT_glut_LIBRARY_RELEASE}" DIRECTORY)
  find_file(GLUT_DLL NAMES freeglut.dll libfreeglut.dll glut.dll libglut.dll glut32.dll
            HINTS "${glut_lib_dir}/../bin" "${glut_lib_dir}" NO_DEFAULT_PATH)
  if(GLUT_DLL)
    set(SHAPES_GLUT_DLL "${GLUT_DLL}")
  else()
    message(STATUS "No GLUT DLL beside ${GLUT_glut_LIBRARY_RELEASE}: it must be on PATH to run")
  endif()
endif()

if(SHAPES_GLUT_DLL)
  add_custom_command(TARGET shapes-demo POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${SHAPES_GLUT_DLL}" "$<TARGET_FILE_DIR:shapes-demo>"
    VERBATIM)
endif()

# The program's resources (shapes-demo.rc.in): version information from the
# project, the manifest, and the icon, rendered from the one picture
# (icon/icon.cmake, which says what happens without its renderer).
enable_language(RC)
include(${PROJECT_SOURCE_DIR}/packaging/licence.cmake)
set(version_parts "")
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part})
    list(APPEND version_parts ${PROJECT_VERSION_${part}})
  else()
    list(APPEND version_parts 0)
  endif()
endforeach()
string(REPLACE ";" "," SHAPES_VERSION_COMMAS "${version_parts}")
string(REPLACE ";" "." SHAPES_VERSION_DOTS "${version_parts}")
set(resources ${PROJECT_BINARY_DIR}/windows)
set(SHAPES_MANIFEST ${resources}/shapes-demo.manifest)
set(SHAPES_ICON ${resources}/shapes-demo.ico)
configure_file(${CMAKE_CURRENT_LIST_DIR}/shapes-demo.manifest.in ${SHAPES_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/shapes-demo.rc.in ${resources}/shapes-demo.rc @ONLY)
target_sources(shapes-demo PRIVATE ${resources}/shapes-demo.rc)
set_property(SOURCE ${resources}/shapes-demo.rc APPEND PROPERTY OBJECT_DEPENDS ${SHAPES_MANIFEST})

include(${PROJECT_SOURCE_DIR}/icon/icon.cmake)
shapes_icon_renderers("shapes-demo.exe is built without its icon" rsvg-convert icotool)
if(SHAPES_ICON_RENDERERS)
  shapes_icon_ico(${SHAPES_ICON} 256 48 32 16)
  set_property(SOURCE ${resources}/shapes-demo.rc APPEND PROPERTY OBJECT_DEPENDS ${SHAPES_ICON})
  set_property(SOURCE ${resources}/shapes-demo.rc APPEND PROPERTY COMPILE_DEFINITIONS SHAPES_ICON)
endif()

# freeglut's licence goes with its DLL, as the licence asks: found where
# freeglut's packages put it (scripts/windows lays it out the same way).
if(SHAPES_GLUT_DLL)
  if(FreeGLUT_DIR)
    get_filename_component(glut_prefix "${FreeGLUT_DIR}/../../.." ABSOLUTE)
  else()
    get_filename_component(glut_prefix "${GLUT_glut_LIBRARY_RELEASE}/../.." ABSOLUTE)
  endif()
  find_file(SHAPES_GLUT_LICENSE NAMES COPYING COPYING.txt LICENSE LICENSE.txt
    HINTS ${glut_prefix} PATH_SUFFIXES share/licenses/freeglut share/doc/freeglut
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "freeglut's licence text, installed beside its DLL")
  if(NOT SHAPES_GLUT_LICENSE)
    message(WARNING "freeglut's licence text was not found under ${glut_prefix}; set "
                    "SHAPES_GLUT_LICENSE to it: its licence asks that it go with the DLL")
  endif()
endif()
