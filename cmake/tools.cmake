# The outside programs the build and its tests run (the compilers and their
# binutils apart, which CMake finds itself), each found here and used only
# once it has said what it is: a program of one of the tool's names is
# asked its question, and one whose answer is not the tool's is refused,
# with a one-line reason. The table is data, cmake/tools.json: its "schema"
# says the keys a row must have and may have, each with its type, what it
# holds and whether it names another row, and "tools" has a row a tool.
# Every row is held against the schema when the table is first read: a
# key missing, unknown (misspelt), of another type, empty or naming no row
# stops the configure, or the script, in one line naming the row and the
# key. The build's users of a tool take it from
# here, and decide what its absence means; the tests are handed theirs in
# their environment (shapes_tool_environment), the shell scripts ask this
# file as a script (tools.sh), and scripts/lib.sh's package lists take a
# tool's package from its row.
#
# find_program searches, and asks each candidate through its VALIDATOR
# (shapes_tool_ask). What is done here because CMake does not: the rows'
# schema; the machine's multiarch folder in a row's paths (a script has
# no CMAKE_LIBRARY_ARCHITECTURE, and a cross build's is not this
# machine's); a tool asked through another (MiniBrowser through
# xvfb-run), found first; asking the user's SHAPES_TOOL_<TOOL>, which
# find_program would take unasked; the reasons a candidate was refused;
# and one answer a tool a run, however many folders ask.
#
#   shapes_find_tool(TOOL)     sets the cache variable SHAPES_TOOL_<TOOL> to
#                              the tool's path, or to ...-NOTFOUND and
#                              SHAPES_TOOL_<TOOL>_WHY (in the caller's scope)
#                              to one line that says why and names the
#                              Debian package to install. A SHAPES_TOOL_<TOOL>
#                              the user set is asked alone, and stops the
#                              configure where it is refused.
#   shapes_tool_row(TOOL KEY OUT)
#                              sets OUT to KEY of TOOL's row (a list for
#                              the keys that are lists), "" where absent.
#   shapes_tool_variable(TOOL OUT)
#                              sets OUT to the name of the environment
#                              variable that hands TOOL on:
#                              SHAPES_TOOL_<TOOL>, each "-" a "_".
#   shapes_tool_environment(OUT TOOL...)
#                              sets OUT to a test's ENVIRONMENT entries for
#                              the TOOLs: the variable (above) set to the
#                              path, or its name with _WHY to the reason;
#                              a tool not found is said once, in a STATUS
#                              line.
#
# Run as a script:
#   cmake -DTOOL=NAME -P cmake/tools.cmake
#       prints the path, or fails with the reason; it finds what a configure
#       finds. The environment's variable for NAME (a test's) is asked
#       alone as a SHAPES_TOOL_<NAME> given would be, and its _WHY is the
#       reason.
#   cmake -DPACKAGES=NAME;... -P cmake/tools.cmake
#       prints each tool's Debian package, one a line.
# CMake 3.25's policies (VALIDATOR is 3.25's) for the functions below,
# whatever the includer's: include() keeps them to this file.
cmake_policy(VERSION 3.25)
# Functions alone, which are global: the table is read on demand, and what
# is read or found once is kept in global properties.
include_guard(GLOBAL)

# The table's text, read and held against its schema once.
function(shapes_tool_table out)
  get_property(table GLOBAL PROPERTY SHAPES_TOOL_TABLE)
  if(NOT table)
    set(file ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tools.json)
    file(READ ${file} table)
    shapes_tool_check_table("${table}")
    set_property(GLOBAL PROPERTY SHAPES_TOOL_TABLE "${table}")
    if(NOT CMAKE_SCRIPT_MODE_FILE)
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endif()
  endif()
  set(${out} "${table}" PARENT_SCOPE)
endfunction()

# Stops, in one line naming the row and the key, unless each row of TABLE
# has every key the schema requires, and only keys it knows, each of the
# schema's type, not empty, a list of strings where it is a list, and
# where the schema says "row", a list whose first item is a row.
function(shapes_tool_check_table table)
  set(where "cmake/tools.json")
  foreach(object schema tools)
    string(JSON type ERROR_VARIABLE error TYPE "${table}" ${object})
    if(NOT type STREQUAL OBJECT)
      message(FATAL_ERROR "${where} has no object \"${object}\": ${error}")
    endif()
  endforeach()
  set(known "")
  set(required "")
  set(referring "")
  string(JSON count LENGTH "${table}" schema)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON key MEMBER "${table}" schema ${index})
    string(JSON type_${key} GET "${table}" schema ${key} type)
    string(JSON needed GET "${table}" schema ${key} required)
    list(APPEND known ${key})
    if(needed)
      list(APPEND required ${key})
    endif()
    string(JSON refers ERROR_VARIABLE none GET "${table}" schema ${key} row)
    if(refers AND NOT none)
      list(APPEND referring ${key})
    endif()
  endforeach()
  set(tools "")
  set_property(GLOBAL PROPERTY SHAPES_TOOL_KEYS "${known}")
  string(JSON rows LENGTH "${table}" tools)
  math(EXPR last_row "${rows} - 1")
  foreach(index RANGE ${last_row})
    string(JSON tool MEMBER "${table}" tools ${index})
    list(APPEND tools ${tool})
    # The row's own text, which each question below parses again, kept
    # for shapes_tool_row.
    string(JSON row GET "${table}" tools ${tool})
    set_property(GLOBAL PROPERTY SHAPES_TOOL_ROW_${tool} "${row}")
    string(JSON type TYPE "${table}" tools ${tool})
    if(NOT type STREQUAL OBJECT)
      message(FATAL_ERROR "${where}: the row ${tool} is ${type}, not an object")
    endif()
    string(JSON count LENGTH "${row}")
    set(keys "")
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(index RANGE ${last})
        string(JSON key MEMBER "${row}" ${index})
        list(APPEND keys "${key}")
      endforeach()
    endif()
    foreach(key IN LISTS required)
      if(NOT key IN_LIST keys)
        message(FATAL_ERROR "${where}: the row ${tool} has no key \"${key}\"")
      endif()
    endforeach()
    foreach(key IN LISTS keys)
      if(NOT key IN_LIST known)
        message(FATAL_ERROR "${where}: the row ${tool} has the key \"${key}\", "
                            "which the schema does not know")
      endif()
      string(JSON type TYPE "${row}" ${key})
      if(NOT type STREQUAL type_${key})
        message(FATAL_ERROR "${where}: the row ${tool} has \"${key}\" ${type}, not ${type_${key}}")
      endif()
      if(type STREQUAL STRING)
        string(JSON value GET "${row}" ${key})
        set(length 1)
        if(value STREQUAL "")
          set(length 0)
        endif()
      else()
        string(JSON items GET "${row}" ${key})
        string(JSON length LENGTH "${items}")
        if(length GREATER 0)
          math(EXPR last "${length} - 1")
          foreach(item RANGE ${last})
            string(JSON type TYPE "${items}" ${item})
            if(NOT type STREQUAL STRING)
              message(FATAL_ERROR "${where}: the row ${tool} has \"${key}\" with item ${item} "
                                  "${type}, not STRING")
            endif()
          endforeach()
        endif()
      endif()
      if(length EQUAL 0)
        message(FATAL_ERROR "${where}: the row ${tool} has \"${key}\" empty")
      endif()
    endforeach()
  endforeach()
  # The keys whose first item names a row, once every row is known.
  foreach(tool IN LISTS tools)
    get_property(row GLOBAL PROPERTY SHAPES_TOOL_ROW_${tool})
    foreach(key IN LISTS referring)
      string(JSON other ERROR_VARIABLE none GET "${row}" ${key} 0)
      if(NOT none AND NOT other IN_LIST tools)
        message(FATAL_ERROR "${where}: the row ${tool} has \"${key}\" naming ${other}, "
                            "which is no row")
      endif()
    endforeach()
  endforeach()
endfunction()

function(shapes_tool_row tool key out)
  shapes_tool_table(table)
  get_property(known GLOBAL PROPERTY SHAPES_TOOL_KEYS)
  if(NOT key IN_LIST known)
    message(FATAL_ERROR "shapes_tool_row: cmake/tools.json's schema has no key \"${key}\"")
  endif()
  get_property(row GLOBAL PROPERTY SHAPES_TOOL_ROW_${tool})
  set(value "")
  if(row)
    string(JSON type ERROR_VARIABLE error TYPE "${row}" ${key})
    if(type STREQUAL ARRAY)
      string(JSON count LENGTH "${row}" ${key})
      math(EXPR last "${count} - 1")
      foreach(index RANGE ${last})
        string(JSON item GET "${row}" ${key} ${index})
        list(APPEND value "${item}")
      endforeach()
    elseif(type STREQUAL STRING)
      string(JSON value GET "${row}" ${key})
    endif()
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(shapes_tool_variable tool out)
  string(REPLACE "-" "_" name "SHAPES_TOOL_${tool}")
  set(${out} ${name} PARENT_SCOPE)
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

# find_program's VALIDATOR while shapes_find_tool looks for the tool
# shapes_asking, and its check of the user's path: asks CANDIDATE the
# row's question (shapes_ask, shapes_answer), through the row's runner
# where it has one (shapes_through, found at the first candidate), and
# accepts it only where it answers with status 0 and the row's answer.
# A refusal is kept with its reason (SHAPES_TOOL_REFUSED_<TOOL>). Only the
# first program of each name is asked, the one a shell would run by that
# name: a later one (another folder of PATH, /bin behind /usr/bin) is
# refused without a word.
function(shapes_tool_ask result candidate)
  set(tool ${shapes_asking})
  set(${result} FALSE PARENT_SCOPE)
  get_filename_component(name "${candidate}" NAME)
  get_property(asked GLOBAL PROPERTY SHAPES_TOOL_ASKED_${tool})
  if(name IN_LIST asked)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY SHAPES_TOOL_ASKED_${tool} "${name}")
  set(runner_command "")
  if(shapes_through)
    set(through ${shapes_through})
    list(POP_FRONT through runner)
    shapes_find_tool(${runner})
    if(NOT SHAPES_TOOL_${runner})
      set_property(GLOBAL PROPERTY SHAPES_TOOL_RUNNER_WHY_${tool} "${SHAPES_TOOL_${runner}_WHY}")
      return()
    endif()
    set(runner_command "${SHAPES_TOOL_${runner}}" ${through})
  endif()
  execute_process(COMMAND ${runner_command} "${candidate}" ${shapes_ask}
                  RESULT_VARIABLE status OUTPUT_VARIABLE answered ERROR_VARIABLE said TIMEOUT 20)
  if(answered STREQUAL "")
    set(answered "${said}")
  endif()
  if(status STREQUAL "0" AND answered MATCHES "${shapes_answer}")
    string(REGEX REPLACE "^\n" "" version "${answered}")
    string(REGEX REPLACE "\n.*" "" version "${version}")
    set_property(GLOBAL PROPERTY SHAPES_TOOL_VERSION_${tool} "${version}")
    set(${result} TRUE PARENT_SCOPE)
    return()
  endif()
  if(NOT status MATCHES "^[0-9]+$")
    # CMake's reason, in the one case (3.25 says "No such file", 3.31
    # "no such file").
    string(TOLOWER "${status}" status)
    set(reason "${candidate} cannot be run: ${status}")
  else()
    string(REGEX REPLACE "\n.*" "" first "${answered}")
    set(reason "${candidate} is not ${tool} (${shapes_ask}: status ${status}, \"${first}\")")
  endif()
  set_property(GLOBAL APPEND PROPERTY SHAPES_TOOL_REFUSED_${tool} "${reason}")
endfunction()

function(shapes_find_tool tool)
  set(var SHAPES_TOOL_${tool})
  # Found once a run: the same answer for every folder that asks.
  get_property(done GLOBAL PROPERTY SHAPES_TOOL_DONE_${tool} SET)
  if(done)
    get_property(why GLOBAL PROPERTY SHAPES_TOOL_DONE_${tool})
    if(why)
      set(${var}_WHY "${why}" PARENT_SCOPE)
    endif()
    return()
  endif()
  shapes_tool_row(${tool} names names)
  if(NOT names)
    message(FATAL_ERROR "shapes_find_tool: no tool named ${tool} in cmake/tools.json")
  endif()
  foreach(key ask answer package paths through)
    shapes_tool_row(${tool} ${key} shapes_${key})
  endforeach()
  set(shapes_asking ${tool})
  set(doc "${tool}, as it says it is (cmake/tools.cmake)")
  # What this module found last is kept beside it: a value other than that
  # is the user's.
  set(given "")
  if(${var} AND NOT "${${var}}" STREQUAL "${SHAPES_TOOL_${tool}_FOUND}")
    set(given "${${var}}")
  endif()
  set(found "")
  set(unsearched "")
  if(given)
    set(taken FALSE)
    shapes_tool_ask(taken "${given}")
    if(taken)
      set(found "${given}")
    endif()
  else()
    set(folders "")
    foreach(folder IN LISTS shapes_paths)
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
    # A variable of that name in the caller's scope would stand for the
    # search.
    unset(program)
    find_program(program NAMES ${names} PATHS ${folders} VALIDATOR shapes_tool_ask NO_CACHE)
    if(program)
      set(found "${program}")
    endif()
  endif()
  get_property(refused GLOBAL PROPERTY SHAPES_TOOL_REFUSED_${tool})
  get_property(runner_why GLOBAL PROPERTY SHAPES_TOOL_RUNNER_WHY_${tool})
  set(runner "")
  if(shapes_through)
    list(GET shapes_through 0 runner)
  endif()
  if(given AND runner_why)
    message(FATAL_ERROR "${var} is ${given}, which is asked through ${runner}: ${runner_why}")
  elseif(given AND NOT found)
    message(FATAL_ERROR "${var} is ${given}, and it is refused: ${refused}")
  endif()
  set(why "")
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
    get_property(version GLOBAL PROPERTY SHAPES_TOOL_VERSION_${tool})
    message(${level} "Found ${tool}: ${found} (${version})${whose}")
    set(${var} "${found}" CACHE FILEPATH "${doc}" FORCE)
    if(NOT given)
      set(${var}_FOUND "${found}" CACHE INTERNAL "What cmake/tools.cmake found for ${tool}")
    endif()
    unset(${var}_WHY PARENT_SCOPE)
  else()
    set(${var} "${var}-NOTFOUND" CACHE FILEPATH "${doc}" FORCE)
    if(runner_why)
      set(why "${tool} is asked through ${runner}: ${runner_why}")
    else()
      if(refused)
        list(JOIN refused ", " why)
      else()
        set(why "${tool} was not found")
      endif()
      list(PREPEND unsearched "${why}")
      list(JOIN unsearched "; " why)
      set(why "${why}; install ${shapes_package}")
    endif()
    set(${var}_WHY "${why}" PARENT_SCOPE)
  endif()
  set_property(GLOBAL PROPERTY SHAPES_TOOL_DONE_${tool} "${why}")
endfunction()

function(shapes_tool_environment out)
  set(environment "")
  foreach(tool IN LISTS ARGN)
    shapes_find_tool(${tool})
    shapes_tool_variable(${tool} name)
    if(SHAPES_TOOL_${tool})
      list(APPEND environment "${name}=${SHAPES_TOOL_${tool}}")
    else()
      get_property(said GLOBAL PROPERTY SHAPES_TOOL_SAID_${tool} SET)
      if(NOT said)
        message(STATUS "The tests given ${tool} fail until it is found: ${SHAPES_TOOL_${tool}_WHY}")
        set_property(GLOBAL PROPERTY SHAPES_TOOL_SAID_${tool} TRUE)
      endif()
      string(REPLACE ";" "\\;" why "${SHAPES_TOOL_${tool}_WHY}")
      list(APPEND environment "${name}_WHY=${why}")
    endif()
  endforeach()
  set(${out} "${environment}" PARENT_SCOPE)
endfunction()

# The answers go to standard output, written there directly (a process of
# cmake -E echo would cost more than the rest of the script).
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(DEFINED PACKAGES)
    foreach(tool IN LISTS PACKAGES)
      shapes_tool_row(${tool} package package)
      if(NOT package)
        message(FATAL_ERROR "no tool named ${tool} in cmake/tools.json")
      endif()
      file(APPEND /dev/stdout "${package}\n")
    endforeach()
  elseif(DEFINED TOOL)
    shapes_tool_variable(${TOOL} name)
    if(NOT DEFINED SHAPES_TOOL_${TOOL} AND DEFINED ENV{${name}})
      set(SHAPES_TOOL_${TOOL} "$ENV{${name}}")
    elseif(NOT DEFINED SHAPES_TOOL_${TOOL} AND DEFINED ENV{${name}_WHY})
      message(FATAL_ERROR "$ENV{${name}_WHY}")
    endif()
    shapes_find_tool(${TOOL})
    if(NOT SHAPES_TOOL_${TOOL})
      message(FATAL_ERROR "${SHAPES_TOOL_${TOOL}_WHY}")
    endif()
    file(APPEND /dev/stdout "${SHAPES_TOOL_${TOOL}}\n")
  else()
    message(FATAL_ERROR "usage: cmake -DTOOL=NAME -P cmake/tools.cmake, "
                        "or cmake -DPACKAGES=NAME;... -P cmake/tools.cmake")
  endif()
endif()
