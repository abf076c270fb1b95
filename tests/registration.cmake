# How a test is registered, and what its label needs: one call a test,
# shapes_test(), states the test's label, the programs of the build it runs
# and the outside tools it needs; tests-LABEL (the target that builds what
# a label's tests run) and each test's environment follow from the calls.
# The labels are the rows of tests/labels.json: each label's door (the
# program's tests, or the jobs that build and install what ships), whose
# folders alone register its tests, and the package arrays of
# scripts/lib.sh that its tests need installed.
#
#   shapes_test(NAME NAME COMMAND WORD... [RUNNER node]
#               LABEL LABEL [RUNS TARGET...] [TOOLS TOOL...] [INSTALLS]
#               [FIXTURES FIXTURE...] [ENVIRONMENT ENTRY...]
#               [PROPERTIES PROPERTY VALUE...])
#       the test NAME, which runs COMMAND: a shell test (or a CMake
#       script), or with RUNNER node a file node's test runner runs, with
#       a TIMEOUT of 600 s unless PROPERTIES says otherwise. Either
#       carries what its runner says when it ran nothing
#       (SHAPES_RESULT_<RUNNER>, tests/results.cmake, which the
#       registering folder includes).
#   shapes_test(PROGRAM TARGET [SOURCES FILE...] [LINKS LIBRARY...]
#               [TEST_FILTER FILTER] LABEL LABEL [RUNS TARGET...] [TOOLS TOOL...]
#               [ENVIRONMENT ENTRY...] [PROPERTIES PROPERTY VALUE...])
#       the test program TARGET, built from the FILES (TARGET.cpp where
#       none are given) with the tests' support and the LIBRARIES, whose
#       GoogleTest cases become tests (those FILTER selects, a GoogleTest
#       filter, where given), each with a TIMEOUT of 600 s unless
#       PROPERTIES says otherwise; every one is also given the environment
#       every test is given (tests/environment.cmake).
#   LABEL      a row of tests/labels.json; any other, or a folder that is not
#              one of its door's, stops the configure.
#   RUNS       the programs of the build the test runs or is given: tests-LABEL
#              builds them (Labels.EachBuildsWhatItsTestsRun checks that
#              none is left out).
#   TOOLS      rows of cmake/tools.json, found by their own answers: the
#              test's environment has each one's path, or the reason it was
#              not found (shapes_tool_environment, cmake/tools.cmake), which
#              cmake/tools.sh's tool reads. A missing tool fails the test,
#              not the configure.
#   FIXTURES   the fixtures the test requires (FIXTURES_REQUIRED, a list,
#              which PROPERTIES would split into words).
#   INSTALLS   the test installs this build (cmake --install): tests-LABEL
#              builds what the whole build builds at the top level, where
#              the install rules are.
#
#   shapes_build_values(TARGET [PATHS NAME PATH...] [COUNTS NAME COUNT...])
#       gives the program or library TARGET the paths (generator
#       expressions allowed) and whole numbers of this build and machine
#       that its sources use, each NAME a declaration of
#       tests/support/build_values.h: a source the build writes defines
#       them, so that a path of the clone is no definition of TARGET's own
#       sources, which a compiler cache then serves to any clone.
#
# Run as a script, cmake -P tests/registration.cmake prints a line
# "LABEL DOOR ARRAY..." for each label, which is how scripts/lib.sh reads
# the table.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.21)
endif()
include_guard(GLOBAL)

# Sets LABELS to the table's labels, and for each label LABEL
# SHAPES_LABEL_<LABEL>_DOOR, SHAPES_LABEL_<LABEL>_FOLDERS (its door's, a
# list) and SHAPES_LABEL_<LABEL>_PACKAGES (a list), in the caller's scope.
# A row without a door of the table, or whose packages are not a list of
# names, stops with one line naming it.
function(shapes_label_table labels)
  set(file ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/labels.json)
  file(READ ${file} table)
  string(JSON count ERROR_VARIABLE error LENGTH "${table}" labels)
  if(error OR count EQUAL 0)
    message(FATAL_ERROR "${file} has no rows in \"labels\": ${error}")
  endif()
  set(names "")
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON label MEMBER "${table}" labels ${index})
    string(JSON door ERROR_VARIABLE error GET "${table}" labels ${label} door)
    string(JSON folder_count ERROR_VARIABLE unknown LENGTH "${table}" doors "${door}" folders)
    if(error OR unknown OR NOT folder_count GREATER 0)
      message(FATAL_ERROR "${file}: ${label}'s door \"${door}\" is not one of \"doors\", "
                          "each with its folders")
    endif()
    set(folders "")
    math(EXPR last_folder "${folder_count} - 1")
    foreach(folder_index RANGE ${last_folder})
      string(JSON folder GET "${table}" doors "${door}" folders ${folder_index})
      list(APPEND folders ${folder})
    endforeach()
    string(JSON type ERROR_VARIABLE error TYPE "${table}" labels ${label} packages)
    if(NOT type STREQUAL ARRAY)
      message(FATAL_ERROR "${file}: ${label}'s packages are not a list (${type}${error})")
    endif()
    set(packages "")
    string(JSON length LENGTH "${table}" labels ${label} packages)
    if(length GREATER 0)
      math(EXPR last_package "${length} - 1")
      foreach(package_index RANGE ${last_package})
        string(JSON array GET "${table}" labels ${label} packages ${package_index})
        if(NOT array MATCHES "^[A-Z0-9_]+_PACKAGES$")
          message(FATAL_ERROR "${file}: ${label}'s packages name \"${array}\", "
                              "which is not the name of an array of scripts/lib.sh")
        endif()
        list(APPEND packages ${array})
      endforeach()
    endif()
    list(APPEND names ${label})
    set(SHAPES_LABEL_${label}_DOOR ${door} PARENT_SCOPE)
    set(SHAPES_LABEL_${label}_FOLDERS ${folders} PARENT_SCOPE)
    set(SHAPES_LABEL_${label}_PACKAGES ${packages} PARENT_SCOPE)
  endforeach()
  set(${labels} ${names} PARENT_SCOPE)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  shapes_label_table(labels)
  foreach(label ${labels})
    string(REPLACE ";" " " packages "${SHAPES_LABEL_${label}_PACKAGES}")
    string(STRIP "${label} ${SHAPES_LABEL_${label}_DOOR} ${packages}" row)
    message(NOTICE "${row}")
  endforeach()
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/tools.cmake)

# A tests-LABEL target for each label of the table, made once; the labels
# and their doors' folders are kept for every folder that registers tests.
shapes_label_table(labels)
set_property(GLOBAL PROPERTY SHAPES_LABELS ${labels})
foreach(label ${labels})
  add_custom_target(tests-${label})
  set_property(GLOBAL PROPERTY SHAPES_LABEL_${label}_FOLDERS ${SHAPES_LABEL_${label}_FOLDERS})
  set_property(GLOBAL PROPERTY SHAPES_LABEL_${label}_DOOR ${SHAPES_LABEL_${label}_DOOR})
endforeach()

function(shapes_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "INSTALLS" "NAME;PROGRAM;LABEL;RUNNER;TEST_FILTER"
                        "COMMAND;SOURCES;LINKS;RUNS;TOOLS;FIXTURES;ENVIRONMENT;PROPERTIES")
  set(what "shapes_test(${arg_NAME}${arg_PROGRAM})")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${what}: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_property(labels GLOBAL PROPERTY SHAPES_LABELS)
  if(NOT arg_LABEL IN_LIST labels)
    message(FATAL_ERROR "${what}: its label \"${arg_LABEL}\" is not a row of tests/labels.json")
  endif()
  if((arg_NAME AND arg_PROGRAM) OR (NOT arg_NAME AND NOT arg_PROGRAM)
     OR (arg_NAME AND (NOT arg_COMMAND OR arg_SOURCES OR arg_LINKS OR arg_TEST_FILTER))
     OR (arg_PROGRAM AND (arg_COMMAND OR arg_INSTALLS OR arg_RUNNER OR arg_FIXTURES))
     OR (arg_RUNNER AND NOT arg_RUNNER STREQUAL "node"))
    message(FATAL_ERROR "${what}: either NAME with COMMAND (and FIXTURES), or PROGRAM with its "
                        "SOURCES, LINKS and TEST_FILTER")
  endif()
  set(label ${arg_LABEL})
  get_property(folders GLOBAL PROPERTY SHAPES_LABEL_${label}_FOLDERS)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT folder IN_LIST folders)
    get_property(door GLOBAL PROPERTY SHAPES_LABEL_${label}_DOOR)
    message(FATAL_ERROR "${what}: a test of ${label} is registered in ${folder}/, which is not "
                        "a folder of its door, ${door} (${folders})")
  endif()

  # Quoted throughout: an entry may hold an escaped ";".
  set(environment "${arg_ENVIRONMENT}")
  if(arg_TOOLS)
    shapes_tool_environment(tools ${arg_TOOLS})
    list(APPEND environment "${tools}")
  endif()

  if(arg_RUNS)
    add_dependencies(tests-${label} ${arg_RUNS})
  endif()
  if(arg_INSTALLS)
    get_property(installing GLOBAL PROPERTY SHAPES_INSTALLING_LABELS)
    if(NOT label IN_LIST installing)
      get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
        if(NOT type STREQUAL INTERFACE_LIBRARY AND NOT excluded)
          add_dependencies(tests-${label} ${target})
        endif()
      endforeach()
      set_property(GLOBAL APPEND PROPERTY SHAPES_INSTALLING_LABELS ${label})
    endif()
  endif()

  if(arg_NAME)
    # What the runner says when it ran nothing (tests/results.cmake): a
    # shell test's status of a skip is handed on to it.
    if(arg_RUNNER)
      set(result ${SHAPES_RESULT_${arg_RUNNER}})
    else()
      set(result ${SHAPES_RESULT_shell})
      list(APPEND environment "SHAPES_SKIP_RETURN_CODE=${SHAPES_SKIP_RETURN_CODE}")
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
    set_tests_properties(${arg_NAME} PROPERTIES LABELS ${label} TIMEOUT 600 ${result}
                                                ${arg_PROPERTIES})
    if(environment)
      set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT "${environment}")
    endif()
    if(arg_FIXTURES)
      set_tests_properties(${arg_NAME} PROPERTIES FIXTURES_REQUIRED "${arg_FIXTURES}")
    endif()
    return()
  endif()

  set(program ${arg_PROGRAM})
  if(NOT arg_SOURCES)
    set(arg_SOURCES ${program}.cpp)
  endif()
  add_executable(${program} ${arg_SOURCES})
  target_link_libraries(${program} PRIVATE test_support GTest::gtest_main ${arg_LINKS})
  if(arg_RUNS)
    add_dependencies(${program} ${arg_RUNS})
  endif()
  set(filter "")
  if(arg_TEST_FILTER)
    set(filter TEST_FILTER ${arg_TEST_FILTER})
  endif()
  gtest_discover_tests(${program} ${filter} PROPERTIES LABELS ${label} TIMEOUT 600
                       ${SHAPES_RESULT_gtest} ${arg_PROPERTIES} DISCOVERY_TIMEOUT 60)
  # Discovery hands its properties on as a flat list, which splits an
  # environment of more than one entry; so the environment is set by a file
  # of its own, which ctest reads after the discovered tests.
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${program}_environment.cmake)
  set(entries "${SHAPES_TEST_ENVIRONMENT}")
  if(environment)
    string(APPEND entries ";${environment}")
  endif()
  file(GENERATE OUTPUT ${file} CONTENT "set_tests_properties(\${${program}_TESTS} PROPERTIES
  ENVIRONMENT [==[${entries}]==])\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  add_dependencies(tests-${label} ${program})
endfunction()

# Writes TARGET_build_values.cpp, which defines each NAME of
# tests/support/build_values.h given (a PATH as a raw string, a COUNT as an
# int), and adds it to TARGET's sources. A NAME without its value, or a
# COUNT that is not a whole number, stops the configure.
function(shapes_build_values target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PATHS;COUNTS")
  set(what "shapes_build_values(${target})")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${what}: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(definitions "")
  foreach(kind PATHS COUNTS)
    list(LENGTH arg_${kind} length)
    math(EXPR odd "${length} % 2")
    if(odd)
      message(FATAL_ERROR "${what}: ${kind} ${arg_${kind}} is not a list of NAME VALUE pairs")
    endif()
    while(length GREATER 0)
      list(POP_FRONT arg_${kind} name value)
      math(EXPR length "${length} - 2")
      if(NOT name MATCHES "^[A-Z][A-Z0-9_]*$")
        message(FATAL_ERROR "${what}: \"${name}\" is not the name of a value")
      endif()
      if(kind STREQUAL PATHS)
        string(APPEND definitions "const char* const ${name} = R\"path(${value})path\";\n")
      elseif(value MATCHES "^[0-9]+$")
        string(APPEND definitions "const int ${name} = ${value};\n")
      else()
        message(FATAL_ERROR "${what}: ${name}'s count \"${value}\" is not a whole number")
      endif()
    endwhile()
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_values.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "// Written by shapes_build_values (tests/registration.cmake).
#include \"support/build_values.h\"

${definitions}")
  target_sources(${target} PRIVATE ${file})
endfunction()

# Writes label-programs.txt, once every folder has registered its tests: a
# line "program FILE" for each program the build makes, "LABEL" for each
# label and "LABEL FILE" for each program its tests-LABEL builds (the build
# folder itself for a label that installs the build), which
# Labels.EachBuildsWhatItsTestsRun reads.
function(shapes_write_label_programs)
  # Appends "PREFIX FILE" to lines for each program among the targets.
  macro(append_programs prefix)
    foreach(target ${ARGN})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL EXECUTABLE)
        string(APPEND lines "${prefix} $<TARGET_FILE:${target}>\n")
      endif()
    endforeach()
  endmacro()
  set(lines "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    append_programs(program ${targets})
  endwhile()
  get_property(labels GLOBAL PROPERTY SHAPES_LABELS)
  get_property(installing GLOBAL PROPERTY SHAPES_INSTALLING_LABELS)
  foreach(label ${labels})
    string(APPEND lines "${label}\n")
    get_target_property(needs tests-${label} MANUALLY_ADDED_DEPENDENCIES)
    if(needs)
      append_programs(${label} ${needs})
    endif()
    if(label IN_LIST installing)
      string(APPEND lines "${label} ${PROJECT_BINARY_DIR}\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/label-programs.txt CONTENT "${lines}")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL shapes_write_label_programs)
