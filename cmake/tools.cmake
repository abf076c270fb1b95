# The optional programs that render the icons and read them back
# (rsvg-convert, icotool, wrestool) and that cut WebKit's screenshots
# (ImageMagick), each found here and used only once it has said what it
# is: a program of one of the tool's names is asked its version, and one
# whose answer is not the tool's is refused, with a one-line reason. Every
# user takes the tool from here.
#
#   shapes_find_tool(TOOL)     sets the cache variable SHAPES_TOOL_<TOOL> to
#                              the tool's path, or to ...-NOTFOUND and
#                              SHAPES_TOOL_<TOOL>_WHY (in the caller's scope)
#                              to one line that says why and names the
#                              Debian package to install.
#
# Run as a script, cmake -DTOOL=NAME -P cmake/tools.cmake prints the path,
# or fails with the reason.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.21)
endif()
include_guard(GLOBAL)

# Each tool: the names it is installed under, the question, the start of
# its answer (a regular expression), and the Debian package that has it.
set(shapes_tool_rsvg-convert_names rsvg-convert)
set(shapes_tool_rsvg-convert_ask --version)
set(shapes_tool_rsvg-convert_answer "^rsvg-convert version [0-9]")
set(shapes_tool_rsvg-convert_package librsvg2-bin)

set(shapes_tool_icotool_names icotool)
set(shapes_tool_icotool_ask --version)
set(shapes_tool_icotool_answer "^icotool \\(icoutils\\) [0-9]")
set(shapes_tool_icotool_package icoutils)

set(shapes_tool_wrestool_names wrestool)
set(shapes_tool_wrestool_ask --version)
set(shapes_tool_wrestool_answer "^wrestool \\(icoutils\\) [0-9]")
set(shapes_tool_wrestool_package icoutils)

# ImageMagick 7's command is magick; 6's, convert-im6.q16 on Debian, and
# convert, a name other programs have too.
set(shapes_tool_imagemagick_names magick convert-im6.q16 convert)
set(shapes_tool_imagemagick_ask -version)
set(shapes_tool_imagemagick_answer "^Version: ImageMagick [0-9]")
set(shapes_tool_imagemagick_package imagemagick)

function(shapes_find_tool tool)
  if(NOT DEFINED shapes_tool_${tool}_names)
    message(FATAL_ERROR "shapes_find_tool: no tool named ${tool}")
  endif()
  set(var SHAPES_TOOL_${tool})
  # A path given (or found before) is asked first, then each name on PATH.
  set(candidates "")
  if(${var})
    list(APPEND candidates "${${var}}")
  endif()
  foreach(name IN LISTS shapes_tool_${tool}_names)
    unset(candidate)
    find_program(candidate ${name} NO_CACHE)
    if(candidate)
      list(APPEND candidates "${candidate}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES candidates)
  set(found "")
  set(refused "")
  foreach(candidate IN LISTS candidates)
    execute_process(COMMAND "${candidate}" ${shapes_tool_${tool}_ask} RESULT_VARIABLE status
                    OUTPUT_VARIABLE answer ERROR_VARIABLE answer TIMEOUT 20)
    if(status STREQUAL "0" AND answer MATCHES "${shapes_tool_${tool}_answer}")
      set(found "${candidate}")
      string(REGEX MATCH "^[^\n]*" version "${answer}")
      break()
    endif()
    string(REGEX MATCH "^[^\n]*" first "${answer}")
    set(ask ${shapes_tool_${tool}_ask})
    list(APPEND refused "${candidate} is not ${tool} (${ask}: status ${status}, \"${first}\")")
  endforeach()
  set(install "install ${shapes_tool_${tool}_package}")
  if(found)
    message(STATUS "Found ${tool}: ${found} (${version})")
    set(${var} "${found}" CACHE FILEPATH "${tool}, as it says it is (cmake/tools.cmake)" FORCE)
    unset(${var}_WHY PARENT_SCOPE)
  else()
    set(${var} "${var}-NOTFOUND" CACHE FILEPATH "${tool}, as it says it is (cmake/tools.cmake)" FORCE)
    if(refused)
      string(REPLACE ";" ", " refused "${refused}")
      set(${var}_WHY "${refused}; ${install}" PARENT_SCOPE)
    else()
      set(${var}_WHY "${tool} was not found; ${install}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  shapes_find_tool(${TOOL})
  if(SHAPES_TOOL_${TOOL})
    message("${SHAPES_TOOL_${TOOL}}")
  else()
    message(FATAL_ERROR "${SHAPES_TOOL_${TOOL}_WHY}")
  endif()
endif()
