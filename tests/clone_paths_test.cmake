# Every compile of the build names the clone's folders only where a
# compiler cache writes them relative to CCACHE_BASEDIR, so that a clone at
# any other path finds what this one compiled: in no definition's value
# (a path a source needs is shapes_build_values'), and with both trees
# mapped by -ffile-prefix-map, without which ccache hashes the build
# folder of a compile with debug information:
#   cmake -DBUILD=DIR -DSOURCE=DIR -P clone_paths_test.cmake
# The compiles are read from DIR's compile_commands.json
# (CMAKE_EXPORT_COMPILE_COMMANDS, which the test presets set).
cmake_minimum_required(VERSION 3.21)
foreach(variable BUILD SOURCE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "usage: cmake -DBUILD=DIR -DSOURCE=DIR -P ${CMAKE_SCRIPT_MODE_FILE}")
  endif()
endforeach()

set(file ${BUILD}/compile_commands.json)
if(NOT EXISTS ${file})
  message(FATAL_ERROR "${file} is missing: the build was configured without "
                      "CMAKE_EXPORT_COMPILE_COMMANDS")
endif()
file(READ ${file} compiles)
string(JSON count ERROR_VARIABLE error LENGTH "${compiles}")
if(error OR NOT count GREATER 0)
  message(FATAL_ERROR "${file} lists no compiles: ${error}")
endif()
set(faults "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON source GET "${compiles}" ${index} file)
  string(JSON command GET "${compiles}" ${index} command)
  separate_arguments(words UNIX_COMMAND "${command}")
  set(maps "")
  foreach(word IN LISTS words)
    if(word MATCHES "^-D")
      foreach(tree ${SOURCE} ${BUILD})
        string(FIND "${word}" "${tree}" at)
        if(at GREATER -1)
          list(APPEND faults "${source}: ${word}")
          break()
        endif()
      endforeach()
    elseif(word STREQUAL "-ffile-prefix-map=${SOURCE}=." OR word STREQUAL "-ffile-prefix-map=${BUILD}=.")
      list(APPEND maps ${word})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES maps)
  list(LENGTH maps mapped)
  if(NOT mapped EQUAL 2)
    list(APPEND faults "${source}: the trees are not both mapped (-ffile-prefix-map: ${maps})")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " lines)
  message(FATAL_ERROR "compiles that name the clone where a compiler cache keeps it:\n  ${lines}")
endif()
message(STATUS "${count} compiles name the clone only where a compiler cache makes it relative")
