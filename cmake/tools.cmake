# The outside programs the build and its tests run (the compilers and their
# binutils apart, which CMake finds itself), each found here and used only
# once it has said what it is: a program of one of the tool's names is
# asked its version (where it has none, its usage; MinGW's objdump, the
# formats it reads), and one whose answer is not the tool's is refused,
# with a one-line reason. The table is data, cmake/tools.json: a row a tool, with
# what it is for, the names it is installed under, the question, the start
# of its answer on standard output (a regular expression; standard error
# where it says nothing there), the Debian package that has it and,
# optionally, folders off PATH where it lives ("<multiarch>" standing for
# this machine's multiarch folder, as dpkg-architecture names it) and a
# tool the question is asked through. The build's users of a tool take it
# from here, and decide what its absence means; the shell tests are handed
# theirs by tests/CMakeLists.txt, the browser tests by web/test, and
# scripts/verify asks this file as a script.
#
#   shapes_find_tool(TOOL)     sets the cache variable SHAPES_TOOL_<TOOL> to
#                              the tool's path, or to ...-NOTFOUND and
#                              SHAPES_TOOL_<TOOL>_WHY (in the caller's scope)
#                              to one line that says why and names the
#                              Debian package to install. A SHAPES_TOOL_<TOOL>
#                              the user set is asked alone, and stops the
#                              configure where it is refused.
#   shapes_tool_row(TOOL FIELD OUT)
#                              sets OUT to FIELD of TOOL's row (a list for
#                              the fields that are lists), "" where absent.
#
# Run as a script, cmake -DTOOL=NAME -P cmake/tools.cmake prints the path,
# or fails with the reason; it finds what a configure finds.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.21)
endif()
# Functions alone, which are global: the table is read on demand, and what
# is read once is kept in global properties.
include_guard(GLOBAL)

# The table's text, read once.
function(shapes_tool_table out)
  get_property(table GLOBAL PROPERTY SHAPES_TOOL_TABLE)
  if(NOT table)
    set(file ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tools.json)
    file(READ ${file} table)
    string(JSON type ERROR_VARIABLE error TYPE "${table}" tools)
    if(NOT type STREQUAL OBJECT)
      message(FATAL_ERROR "${file} has no object \"tools\": ${error}")
    endif()
    set_property(GLOBAL PROPERTY SHAPES_TOOL_TABLE "${table}")
    if(NOT CMAKE_SCRIPT_MODE_FILE)
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endif()
  endif()
  set(${out} "${table}" PARENT_SCOPE)
endfunction()

function(shapes_tool_row tool field out)
  shapes_tool_table(table)
  string(JSON type ERROR_VARIABLE error TYPE "${table}" tools ${tool} ${field})
  set(value "")
  if(type STREQUAL ARRAY)
    string(JSON count LENGTH "${table}" tools ${tool} ${field})
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(index RANGE ${last})
        string(JSON item GET "${table}" tools ${tool} ${field} ${index})
        list(APPEND value "${item}")
      endforeach()
    endif()
  elseif(type STREQUAL STRING)
    string(JSON value GET "${table}" tools ${tool} ${field})
  elseif(NOT error MATCHES "not found")
    message(FATAL_ERROR "cmake/tools.json: ${tool}'s ${field} is ${type}${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# This machine's multiarch folder (x86_64-linux-gnu), as dpkg-architecture
# says it: the same in a configure and a script, where
# CMAKE_LIBRARY_ARCHITECTURE is empty, and the build machine's where a
# cross build's is the target's. Sets OUT to it, or to "" and OUT_WHY to
# why there is none. Asked once.
function(shapes_tool_multiarch out)
  get_property(asked GLOBAL PROPERTY SHAPES_TOOL_MULTIARCH SET)
  if(NOT asked)
    set(multiarch "")
    set(why "")
    shapes_find_tool(dpkg-architecture)
    if(NOT SHAPES_TOOL_dpkg-architecture)
      set(why "${SHAPES_TOOL_dpkg-architecture_WHY}")
    else()
      execute_process(COMMAND ${SHAPES_TOOL_dpkg-architecture} -qDEB_BUILD_MULTIARCH
                      RESULT_VARIABLE status OUTPUT_VARIABLE answer ERROR_VARIABLE said
                      OUTPUT_STRIP_TRAILING_WHITESPACE TIMEOUT 20)
      if(status STREQUAL "0" AND answer MATCHES "^[a-z0-9_]+-[a-z0-9_-]+$")
        set(multiarch "${answer}")
      else()
        string(REGEX REPLACE "\n.*" "" said "${said}")
        set(why "dpkg-architecture -qDEB_BUILD_MULTIARCH: status ${status}, \"${answer}${said}\"")
      endif()
    endif()
    set_property(GLOBAL PROPERTY SHAPES_TOOL_MULTIARCH "${multiarch}")
    set_property(GLOBAL PROPERTY SHAPES_TOOL_MULTIARCH_WHY "${why}")
  endif()
  get_property(multiarch GLOBAL PROPERTY SHAPES_TOOL_MULTIARCH)
  get_property(why GLOBAL PROPERTY SHAPES_TOOL_MULTIARCH_WHY)
  set(${out} "${multiarch}" PARENT_SCOPE)
  set(${out}_WHY "${why}" PARENT_SCOPE)
endfunction()

function(shapes_find_tool tool)
  shapes_tool_row(${tool} names names)
  if(NOT names)
    message(FATAL_ERROR "shapes_find_tool: no tool named ${tool} in cmake/tools.json")
  endif()
  foreach(field ask answer package paths through)
    shapes_tool_row(${tool} ${field} ${field})
  endforeach()
  set(var SHAPES_TOOL_${tool})
  set(doc "${tool}, as it says it is (cmake/tools.cmake)")
  # What this module found last is kept beside it: a value other than that
  # is the user's.
  set(given "")
  if(${var} AND NOT "${${var}}" STREQUAL "${SHAPES_TOOL_${tool}_FOUND}")
    set(given "${${var}}")
  endif()
  # The user's path alone; else the path found before, then each name on
  # PATH and in the tool's folders.
  set(candidates "")
  set(unsearched "")
  if(given)
    set(candidates "${given}")
  else()
    if(${var})
      list(APPEND candidates "${${var}}")
    endif()
    set(folders "")
    foreach(folder IN LISTS paths)
      if(folder MATCHES "<multiarch>")
        shapes_tool_multiarch(multiarch)
        if(NOT multiarch)
          list(APPEND unsearched "${folder} was not searched: ${multiarch_WHY}")
          continue()
        endif()
        string(REPLACE "<multiarch>" "${multiarch}" folder "${folder}")
      endif()
      list(APPEND folders "${folder}")
    endforeach()
    foreach(name IN LISTS names)
      unset(candidate)
      find_program(candidate ${name} PATHS ${folders} NO_CACHE)
      if(candidate)
        list(APPEND candidates "${candidate}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES candidates)
  endif()
  set(install "install ${package}")
  set(runner_command "")
  if(candidates AND through)
    list(POP_FRONT through runner)
    shapes_find_tool(${runner})
    if(NOT SHAPES_TOOL_${runner})
      if(given)
        message(FATAL_ERROR "${var} is ${given}, which is asked through ${runner}: "
                            "${SHAPES_TOOL_${runner}_WHY}")
      endif()
      set(${var} "${var}-NOTFOUND" CACHE FILEPATH "${doc}" FORCE)
      set(${var}_WHY "${tool} is asked through ${runner}: ${SHAPES_TOOL_${runner}_WHY}"
          PARENT_SCOPE)
      return()
    endif()
    set(runner_command "${SHAPES_TOOL_${runner}}" ${through})
  endif()
  set(found "")
  set(refused "")
  foreach(candidate IN LISTS candidates)
    execute_process(COMMAND ${runner_command} "${candidate}" ${ask}
                    RESULT_VARIABLE status OUTPUT_VARIABLE answered ERROR_VARIABLE said TIMEOUT 20)
    if(answered STREQUAL "")
      set(answered "${said}")
    endif()
    if(status STREQUAL "0" AND answered MATCHES "${answer}")
      set(found "${candidate}")
      string(REGEX REPLACE "^\n" "" version "${answered}")
      string(REGEX REPLACE "\n.*" "" version "${version}")
      break()
    endif()
    string(REGEX REPLACE "\n.*" "" first "${answered}")
    list(APPEND refused "${candidate} is not ${tool} (${ask}: status ${status}, \"${first}\")")
  endforeach()
  if(given AND NOT found)
    message(FATAL_ERROR "${var} is ${given}, and it is refused: ${refused}")
  endif()
  if(found)
    # A script's standard output is its answer (release.cmake's time).
    set(level STATUS)
    if(CMAKE_SCRIPT_MODE_FILE)
      set(level VERBOSE)
    endif()
    set(whose "")
    if(given)
      set(whose ", as ${var} says")
    endif()
    message(${level} "Found ${tool}: ${found} (${version})${whose}")
    set(${var} "${found}" CACHE FILEPATH "${doc}" FORCE)
    if(NOT given)
      set(${var}_FOUND "${found}" CACHE INTERNAL "What cmake/tools.cmake found for ${tool}")
    endif()
    unset(${var}_WHY PARENT_SCOPE)
  else()
    set(${var} "${var}-NOTFOUND" CACHE FILEPATH "${doc}" FORCE)
    if(refused)
      list(JOIN refused ", " why)
    else()
      set(why "${tool} was not found")
    endif()
    list(PREPEND unsearched "${why}")
    list(JOIN unsearched "; " why)
    set(${var}_WHY "${why}; ${install}" PARENT_SCOPE)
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
