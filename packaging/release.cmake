# The release and the one time of a build, read here and nowhere else.
#
# CHANGELOG's newest release, whose version must be the project's and whose
# date dates the manual page and the metainfo:
#   SHAPES_RELEASE_VERSION  e.g. 1.1
#   SHAPES_RELEASE_DATE     e.g. 2026-12-22
#   SHAPES_RELEASE_LINE     the pattern of CHANGELOG's release lines
#   shapes_release(LINE PREFIX) reads one such line (below), for the Debian
#   changelog's entries.
#
# The one time a build of this tree stamps on what it makes (archive
# members, gzip and PE headers), in seconds since 1970 UTC:
#   SHAPES_SOURCE_DATE_EPOCH
#   1. SOURCE_DATE_EPOCH, where the environment sets it;
#   2. else the date of the last commit, where the tree is a git checkout
#      of its own (it has a .git). Where git is missing or cannot read the
#      checkout (another owner's, an empty .git, a .git file pointing
#      nowhere, no commits), a published build (SHAPES_PUBLISHED) and the
#      script stop, in one line with git's own reason; any other build
#      warns once and goes on to 3 and 4;
#   3. else (a tree without git: an unpacked source package) the time in
#      the tree's SOURCE_DATE_EPOCH file, which the source package's build
#      writes there: the time that build used, so that the source package
#      builds the same bytes as the checkout it was made from;
#   4. else (a tree with neither: an archive of the source) CHANGELOG's
#      newest release, at its time (UTC) where it has one, else at
#      midnight; a published build and the script say so, in one line.
# include() it, from any folder: it is read once, and each include takes
# what was read; `cmake -P packaging/release.cmake` prints the time, for
# the scripts.
include_guard(DIRECTORY)
get_filename_component(shapes_tree "${CMAKE_CURRENT_LIST_DIR}/.." REALPATH)

# A release's line: its version (1), year (2), month (3), day (4) and,
# where the day has two, time (6).
set(SHAPES_RELEASE_LINE
    "^([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])( ([0-9][0-9]):([0-9][0-9]))?\\)$")

# Reads the release line LINE into PREFIX_VERSION, PREFIX_DATE
# (YYYY-MM-DD), PREFIX_EPOCH (its time, seconds since 1970 UTC) and
# PREFIX_RFC5322 (the same time as "Tue, 22 Dec 2026 22:30:00 +0000").
function(shapes_release line prefix)
  if(NOT line MATCHES "${SHAPES_RELEASE_LINE}")
    message(FATAL_ERROR "'${line}' is not a release line of CHANGELOG")
  endif()
  set(y ${CMAKE_MATCH_2})
  math(EXPR m "${CMAKE_MATCH_3}")
  math(EXPR d "${CMAKE_MATCH_4}")
  set(time "00:00")
  set(hours 0)
  set(minutes 0)
  if(CMAKE_MATCH_6)
    set(time "${CMAKE_MATCH_6}:${CMAKE_MATCH_7}")
    math(EXPR hours "${CMAKE_MATCH_6}")
    math(EXPR minutes "${CMAKE_MATCH_7}")
  endif()
  set(${prefix}_VERSION ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${prefix}_DATE ${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4} PARENT_SCOPE)
  # Days since 1970-01-01 of the civil date (Hinnant's days_from_civil),
  # the year taken to begin in March.
  set(month_index ${m})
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
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR epoch "${days} * 86400 + ${hours} * 3600 + ${minutes} * 60")
  set(${prefix}_EPOCH ${epoch} PARENT_SCOPE)
  # 1970-01-01 was a Thursday.
  math(EXPR weekday "(${days} + 4) % 7")
  math(EXPR month_index "${month_index} - 1")
  set(day_names Sun Mon Tue Wed Thu Fri Sat)
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET day_names ${weekday} day_name)
  list(GET month_names ${month_index} month_name)
  set(${prefix}_RFC5322 "${day_name}, ${d} ${month_name} ${CMAKE_MATCH_2} ${time}:00 +0000"
      PARENT_SCOPE)
endfunction()

# Read once: a second include, from any folder, takes what the first read
# (global properties, since variables are a folder's own).
get_property(shapes_release_read GLOBAL PROPERTY SHAPES_SOURCE_DATE_EPOCH SET)
if(NOT shapes_release_read)
  file(STRINGS ${shapes_tree}/CHANGELOG shapes_releases REGEX "${SHAPES_RELEASE_LINE}")
  if(NOT shapes_releases)
    message(FATAL_ERROR "CHANGELOG has no release line")
  endif()
  list(GET shapes_releases 0 shapes_newest)
  set_property(GLOBAL PROPERTY SHAPES_RELEASE_NEWEST "${shapes_newest}")
  shapes_release("${shapes_newest}" shapes_newest)

  set(shapes_time "")
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(shapes_time "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT shapes_time MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not seconds since 1970")
    endif()
  endif()

  # Only this tree's own repository: an unpacked source package can sit
  # inside someone else's. Its time is git's alone, asked once git has said
  # what it is (cmake/tools.cmake), and each of git's answers checked: any
  # other time would be other bytes. Where git cannot give it, git_failed
  # says why, in git's own words.
  set(git_failed "")
  if(NOT shapes_time AND EXISTS ${shapes_tree}/.git)
    include(${CMAKE_CURRENT_LIST_DIR}/../cmake/tools.cmake)
    shapes_find_tool(git)
    if(NOT SHAPES_TOOL_git)
      set(git_failed "it needs git: ${SHAPES_TOOL_git_WHY}")
    else()
      execute_process(COMMAND ${SHAPES_TOOL_git} -C ${shapes_tree} rev-parse --show-toplevel
                      RESULT_VARIABLE status OUTPUT_VARIABLE top ERROR_VARIABLE said
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      string(REGEX REPLACE "\n.*" "" said "${said}")
      if(NOT status STREQUAL "0")
        set(git_failed "git rev-parse --show-toplevel: status ${status}, \"${said}\"")
      else()
        get_filename_component(top "${top}" REALPATH)
        if(NOT top STREQUAL shapes_tree)
          # (An empty .git, which git passes over for the repository above.)
          set(git_failed "git reads ${shapes_tree}/.git as no repository: it names '${top}'")
        endif()
      endif()
    endif()
    if(NOT git_failed)
      execute_process(COMMAND ${SHAPES_TOOL_git} -C ${shapes_tree} log -1 --format=%ct
                      RESULT_VARIABLE status OUTPUT_VARIABLE shapes_time ERROR_VARIABLE said
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      string(REGEX REPLACE "\n.*" "" said "${said}")
      if(NOT status STREQUAL "0" OR NOT shapes_time MATCHES "^[0-9]+$")
        set(git_failed "git log -1 --format=%ct: status ${status}, \"${shapes_time}${said}\"")
        set(shapes_time "")
      endif()
    endif()
    # What is published (scripts/package and the others ask for the time as
    # a script) stops without it; a build for this machine alone publishes
    # nothing that the time is stamped on, and warns, below, once it knows
    # which time it takes instead.
    if(git_failed AND (SHAPES_PUBLISHED OR CMAKE_SCRIPT_MODE_FILE))
      message(FATAL_ERROR "The time of the git checkout ${shapes_tree}: ${git_failed}")
    endif()
  endif()

  set(instead "")
  if(NOT shapes_time AND EXISTS ${shapes_tree}/SOURCE_DATE_EPOCH)
    file(STRINGS ${shapes_tree}/SOURCE_DATE_EPOCH shapes_time LIMIT_COUNT 1)
    if(NOT shapes_time MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${shapes_tree}/SOURCE_DATE_EPOCH holds '${shapes_time}', "
                          "not seconds since 1970")
    endif()
    set(instead "the time in ${shapes_tree}/SOURCE_DATE_EPOCH")
  endif()

  if(NOT shapes_time)
    set(shapes_time ${shapes_newest_EPOCH})
    set(instead "CHANGELOG's time")
    # (An archive of the source, which is neither a checkout nor a source
    # package.) What is published says so, in one line: a published build,
    # and this script run by itself, as the scripts that publish ask it.
    if(NOT git_failed AND (SHAPES_PUBLISHED OR CMAKE_SCRIPT_MODE_FILE STREQUAL
                                               CMAKE_CURRENT_LIST_FILE))
      message(NOTICE "${shapes_tree} has no .git of its own, no SOURCE_DATE_EPOCH file and no "
                     "SOURCE_DATE_EPOCH set: what it publishes takes the time of CHANGELOG's "
                     "newest release, '${shapes_newest}'")
    endif()
  endif()
  if(git_failed)
    message(WARNING "The time of the git checkout ${shapes_tree}: ${git_failed}: "
                    "the packages of this build take ${instead}")
  endif()
  set_property(GLOBAL PROPERTY SHAPES_SOURCE_DATE_EPOCH "${shapes_time}")
endif()

get_property(shapes_newest GLOBAL PROPERTY SHAPES_RELEASE_NEWEST)
shapes_release("${shapes_newest}" SHAPES_RELEASE)
get_property(SHAPES_SOURCE_DATE_EPOCH GLOBAL PROPERTY SHAPES_SOURCE_DATE_EPOCH)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${SHAPES_SOURCE_DATE_EPOCH}")
endif()
