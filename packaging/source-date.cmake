# The one time a build of this tree stamps on what it makes (archive
# members, gzip and PE headers), in seconds since 1970 UTC:
#   1. SOURCE_DATE_EPOCH, where the environment sets it;
#   2. else the date of the last commit, where the tree is a git checkout
#      of its own;
#   3. else (a tree without git: a source package) the date of CHANGELOG's
#      newest release, at its time (UTC) where it has one, else at midnight.
# include() it for SHAPES_SOURCE_DATE_EPOCH and SHAPES_RELEASE_LINE, the
# pattern of CHANGELOG's release lines; `cmake -P packaging/source-date.cmake`
# prints the time, for the scripts.
include_guard(GLOBAL)
get_filename_component(shapes_tree "${CMAKE_CURRENT_LIST_DIR}/.." REALPATH)

# A release's line: its version (1), year (2), month (3), day (4) and,
# where the day has two, time (6).
set(SHAPES_RELEASE_LINE
    "^([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])( ([0-9][0-9]:[0-9][0-9]))?\\)$")

set(SHAPES_SOURCE_DATE_EPOCH "")
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(SHAPES_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT SHAPES_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not seconds since 1970")
  endif()
endif()

find_program(SHAPES_GIT git)
if(NOT SHAPES_SOURCE_DATE_EPOCH AND SHAPES_GIT)
  # Only this tree's own repository: an unpacked source package can sit
  # inside someone else's.
  execute_process(COMMAND ${SHAPES_GIT} -C ${shapes_tree} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE failed)
  if(NOT failed)
    get_filename_component(top "${top}" REALPATH)
  endif()
  if(NOT failed AND top STREQUAL shapes_tree)
    execute_process(COMMAND ${SHAPES_GIT} -C ${shapes_tree} log -1 --format=%ct
                    OUTPUT_VARIABLE SHAPES_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
endif()

if(NOT SHAPES_SOURCE_DATE_EPOCH)
  file(STRINGS ${shapes_tree}/CHANGELOG releases REGEX "${SHAPES_RELEASE_LINE}")
  list(GET releases 0 newest)
  string(REGEX MATCH "${SHAPES_RELEASE_LINE}" newest "${newest}")
  # Days since 1970-01-01 of the civil date (Hinnant's days_from_civil);
  # "1" prefixed, and 100 taken away, so that 08 is not read as octal.
  math(EXPR y "${CMAKE_MATCH_2}")
  math(EXPR m "1${CMAKE_MATCH_3} - 100")
  math(EXPR d "1${CMAKE_MATCH_4} - 100")
  set(hours 0)
  set(minutes 0)
  if(CMAKE_MATCH_6)
    string(SUBSTRING "${CMAKE_MATCH_6}" 0 2 hours)
    string(SUBSTRING "${CMAKE_MATCH_6}" 3 2 minutes)
    math(EXPR hours "1${hours} - 100")
    math(EXPR minutes "1${minutes} - 100")
  endif()
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
    math(EXPR m "${m} + 9")
  else()
    math(EXPR m "${m} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ${m} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR SHAPES_SOURCE_DATE_EPOCH
       "(${era} * 146097 + ${doe} - 719468) * 86400 + ${hours} * 3600 + ${minutes} * 60")
endif()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${SHAPES_SOURCE_DATE_EPOCH}")
endif()
