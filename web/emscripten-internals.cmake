# Refuses an Emscripten whose sources lack an internal that the page's
# restore of a lost WebGL context calls (lib/context.js): lib/internals.json
# names each by the object the page calls it on, and each must be a property
# of that object where Emscripten defines it (`$GL: {` in src/library_webgl.js,
# `$GLImmediate: {` in src/library_glemu.js, one level in). Proven on
# Emscripten 3.1.6. Included by web/CMakeLists.txt; also runs by itself, as
# the tests run it (SHAPES_INTERNALS, another list, for theirs):
#   cmake -DEMSCRIPTEN_ROOT_PATH=DIR [-DSHAPES_INTERNALS=FILE] -P web/emscripten-internals.cmake
set(SHAPES_INTERNALS_FILE ${CMAKE_CURRENT_LIST_DIR}/lib/internals.json)

# Checks the internals that `list` (a JSON file of the internals.json kind)
# names against the Emscripten at `root`.
function(shapes_check_emscripten_internals root list)
  file(READ ${list} internals)
  string(JSON owners ERROR_VARIABLE error LENGTH "${internals}")
  if(error OR owners EQUAL 0)
    message(FATAL_ERROR "${list} lists no internals ${error}")
  endif()
  # The sources by name, not as a list: they hold semicolons.
  set(sources library_webgl.js library_glemu.js)
  foreach(source IN LISTS sources)
    file(READ ${root}/src/${source} text_${source})
  endforeach()
  # Its version, which names it in a refusal: a tree without one is no
  # Emscripten this check knows.
  set(version "")
  if(EXISTS ${root}/emscripten-version.txt)
    file(STRINGS ${root}/emscripten-version.txt version LIMIT_COUNT 1)
    string(REPLACE "\"" "" version "${version}")
  endif()
  if(NOT version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+")
    message(FATAL_ERROR "${root}/emscripten-version.txt gives no version ('${version}'): "
                        "${root} is not an Emscripten whose internals can be checked")
  endif()
  set(missing "")
  math(EXPR last "${owners} - 1")
  foreach(index RANGE ${last})
    string(JSON owner MEMBER "${internals}" ${index})
    string(JSON count ERROR_VARIABLE error LENGTH "${internals}" ${owner})
    if(error OR count EQUAL 0)
      message(FATAL_ERROR "${list} lists no internals of ${owner} ${error}")
    endif()
    # The object's own properties: from `  $OWNER: {` to the `  }` that
    # closes it, each property `    NAME:` at the start of a line.
    set(body "")
    foreach(source IN LISTS sources)
      string(FIND "${text_${source}}" "\n  $${owner}: {\n" start)
      if(start GREATER_EQUAL 0)
        string(SUBSTRING "${text_${source}}" ${start} -1 body)
        string(FIND "${body}" "\n  }" end)
        if(end LESS 0)
          message(FATAL_ERROR "${root}/src/${source}: $${owner} has no closing '  }', so its "
                              "properties cannot be told from the rest of the file")
        endif()
        string(SUBSTRING "${body}" 0 ${end} body)
        break()
      endif()
    endforeach()
    math(EXPR last_name "${count} - 1")
    foreach(name_index RANGE ${last_name})
      string(JSON name GET "${internals}" ${owner} ${name_index})
      if(NOT body MATCHES "\n    ${name}:")
        list(APPEND missing ${owner}.${name})
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "Emscripten ${version} (${root}) has none of ${missing}, which the page's "
                        "restore of a lost WebGL context calls (web/lib/context.js); it was proven on 3.1.6")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT SHAPES_INTERNALS)
    set(SHAPES_INTERNALS ${SHAPES_INTERNALS_FILE})
  endif()
  shapes_check_emscripten_internals(${EMSCRIPTEN_ROOT_PATH} ${SHAPES_INTERNALS})
  message(STATUS "Emscripten at ${EMSCRIPTEN_ROOT_PATH} has every internal the restore calls")
endif()
