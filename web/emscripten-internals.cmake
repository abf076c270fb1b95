# Refuses an Emscripten whose sources lack an internal that the page's
# restore of a lost WebGL context calls (lib/context.js, its INTERNALS):
# each must be defined as a property in Emscripten's src/library_webgl.js
# or src/library_glemu.js. Proven on Emscripten 3.1.6. Included by
# web/CMakeLists.txt; also runs by itself, as the tests run it:
#   cmake -DEMSCRIPTEN_ROOT_PATH=DIR -P web/emscripten-internals.cmake
function(shapes_check_emscripten_internals root)
  set(context ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lib/context.js)
  file(STRINGS ${context} owners REGEX "^ *(GL|GLImmediate): \\[")
  if(NOT owners)
    message(FATAL_ERROR "${context} lists no internals")
  endif()
  file(READ ${root}/src/library_webgl.js webgl)
  file(READ ${root}/src/library_glemu.js glemu)
  set(version "unknown")
  if(EXISTS ${root}/emscripten-version.txt)
    file(STRINGS ${root}/emscripten-version.txt version LIMIT_COUNT 1)
    string(REPLACE "\"" "" version "${version}")
  endif()
  set(missing "")
  foreach(line IN LISTS owners)
    string(REGEX MATCH "^ *([A-Za-z]+): \\[(.*)\\]" _ "${line}")
    set(owner ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "'[A-Za-z]+'" names "${CMAKE_MATCH_2}")
    foreach(quoted IN LISTS names)
      string(REPLACE "'" "" name ${quoted})
      if(NOT "${webgl}\n${glemu}" MATCHES "\n *${name}: ")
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
  shapes_check_emscripten_internals(${EMSCRIPTEN_ROOT_PATH})
  message(STATUS "Emscripten at ${EMSCRIPTEN_ROOT_PATH} has every internal the restore calls")
endif()
