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
