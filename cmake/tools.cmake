# The outside programs the build and its tests run, each found here and
# used only once it has said what it is: a program of one of the tool's
# names is asked its version (where it has none, its usage; MinGW's objdump,
# the formats it reads), and one whose answer is not the tool's is refused,
# with a one-line reason. Every user takes the tool from here, and decides
# what its absence means.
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
# its answer on standard output (a regular expression; standard error where
# it says nothing there), and the Debian package that has it. Optionally,
# folders off PATH where it lives, and a tool the question is asked through.

# The icons' renderers and their readers (icon/icon.cmake, the windows
# tests), and ImageMagick, which cuts WebKit's screenshots (web/test).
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

# The packages' makers (packaging/): the manual page's and the changelogs'
# gzip, the packers normalise.cmake runs again, dpkg's architecture and
# dependencies, and git, which gives the source's time (release.cmake).
set(shapes_tool_gzip_names gzip)
set(shapes_tool_gzip_ask --version)
set(shapes_tool_gzip_answer "^gzip [0-9]")
set(shapes_tool_gzip_package gzip)

set(shapes_tool_gnu-tar_names gtar tar)
set(shapes_tool_gnu-tar_ask --version)
set(shapes_tool_gnu-tar_answer "^g?tar \\(GNU tar\\) [0-9]")
set(shapes_tool_gnu-tar_package tar)

set(shapes_tool_info-zip_names zip)
set(shapes_tool_info-zip_ask -v)
set(shapes_tool_info-zip_answer "^Copyright \\(c\\) [0-9-]+ Info-ZIP")
set(shapes_tool_info-zip_package zip)

set(shapes_tool_dd_names dd)
set(shapes_tool_dd_ask --version)
set(shapes_tool_dd_answer "^dd \\(coreutils\\) [0-9]")
set(shapes_tool_dd_package coreutils)

set(shapes_tool_dpkg-architecture_names dpkg-architecture)
set(shapes_tool_dpkg-architecture_ask --version)
set(shapes_tool_dpkg-architecture_answer "^Debian dpkg-architecture version [0-9]")
set(shapes_tool_dpkg-architecture_package dpkg-dev)

set(shapes_tool_dpkg-shlibdeps_names dpkg-shlibdeps)
set(shapes_tool_dpkg-shlibdeps_ask --version)
set(shapes_tool_dpkg-shlibdeps_answer "^Debian dpkg-shlibdeps version [0-9]")
set(shapes_tool_dpkg-shlibdeps_package dpkg-dev)

set(shapes_tool_git_names git)
set(shapes_tool_git_ask --version)
set(shapes_tool_git_answer "^git version [0-9]")
set(shapes_tool_git_package git)

# systemd's checker of units: the kiosk's unit must pass it (tests/).
set(shapes_tool_systemd-analyze_names systemd-analyze)
set(shapes_tool_systemd-analyze_ask --version)
set(shapes_tool_systemd-analyze_answer "^systemd [0-9]")
set(shapes_tool_systemd-analyze_package systemd)

# The browser tests (web/test) and the page's benchmark (web/bench).
# WebKitWebDriver has no version, but names itself in its usage; MiniBrowser
# says its version only once it has a display, so it is asked on one of
# xvfb-run's.
set(shapes_tool_node_names node)
set(shapes_tool_node_ask --version)
set(shapes_tool_node_answer "^v[0-9]+\\.[0-9]+\\.[0-9]+")
set(shapes_tool_node_package nodejs)

set(shapes_tool_chromium_names chromium chromium-browser)
set(shapes_tool_chromium_ask --version)
set(shapes_tool_chromium_answer "^Chromium [0-9]")
set(shapes_tool_chromium_package chromium)

set(shapes_tool_firefox_names firefox-esr firefox)
set(shapes_tool_firefox_ask --version)
set(shapes_tool_firefox_answer "^Mozilla Firefox [0-9]")
set(shapes_tool_firefox_package firefox-esr)

set(shapes_tool_WebKitWebDriver_names WebKitWebDriver)
set(shapes_tool_WebKitWebDriver_ask --help)
set(shapes_tool_WebKitWebDriver_answer "^Usage: ([^ ]*/)?WebKitWebDriver ")
set(shapes_tool_WebKitWebDriver_package webkit2gtk-driver)

# Emscripten's compiler, in the folder of the Emscripten whose internals the
# page's restore of a lost context uses (web.internals).
set(shapes_tool_emcc_names emcc)
set(shapes_tool_emcc_ask --version)
set(shapes_tool_emcc_answer "^emcc \\(Emscripten gcc/clang-like replacement")
set(shapes_tool_emcc_package emscripten)

set(shapes_tool_xvfb-run_names xvfb-run)
set(shapes_tool_xvfb-run_ask --help)
set(shapes_tool_xvfb-run_answer "^Usage: xvfb-run ")
set(shapes_tool_xvfb-run_package xvfb)

set(shapes_tool_MiniBrowser_names MiniBrowser)
set(shapes_tool_MiniBrowser_paths /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/webkit2gtk-4.1
                                  /usr/libexec/webkit2gtk-4.1)
set(shapes_tool_MiniBrowser_through xvfb-run -a)
set(shapes_tool_MiniBrowser_ask --version)
set(shapes_tool_MiniBrowser_answer "^WebKitGTK [0-9]")
set(shapes_tool_MiniBrowser_package libwebkit2gtk-4.1-0)

# The arm tests' user-mode emulators, and the windows tests' Wine (which
# Debian keeps off PATH) and MinGW-w64's objdump (tests/), which names
# the Windows format first among those it reads, where this machine's own
# objdump names ELF.
set(shapes_tool_qemu-aarch64_names qemu-aarch64-static qemu-aarch64)
set(shapes_tool_qemu-aarch64_ask --version)
set(shapes_tool_qemu-aarch64_answer "^qemu-aarch64 version [0-9]")
set(shapes_tool_qemu-aarch64_package qemu-user-static)

set(shapes_tool_qemu-arm_names qemu-arm-static qemu-arm)
set(shapes_tool_qemu-arm_ask --version)
set(shapes_tool_qemu-arm_answer "^qemu-arm version [0-9]")
set(shapes_tool_qemu-arm_package qemu-user-static)

set(shapes_tool_wine64_names wine64)
set(shapes_tool_wine64_paths /usr/lib/wine)
set(shapes_tool_wine64_ask --version)
set(shapes_tool_wine64_answer "^wine-[0-9]")
set(shapes_tool_wine64_package wine64)

set(shapes_tool_wineserver_names wineserver)
set(shapes_tool_wineserver_paths /usr/lib/wine)
set(shapes_tool_wineserver_ask --version)
set(shapes_tool_wineserver_answer "^Wine [0-9]")
set(shapes_tool_wineserver_package libwine)

set(shapes_tool_mingw-objdump_names x86_64-w64-mingw32-objdump)
set(shapes_tool_mingw-objdump_ask -i)
set(shapes_tool_mingw-objdump_answer "^BFD header file version [^\n]*\npe-x86-64\n")
set(shapes_tool_mingw-objdump_package binutils-mingw-w64-x86-64)

function(shapes_find_tool tool)
  if(NOT DEFINED shapes_tool_${tool}_names)
    message(FATAL_ERROR "shapes_find_tool: no tool named ${tool}")
  endif()
  set(var SHAPES_TOOL_${tool})
  # A path given (or found before) is asked first, then each name on PATH
  # and in the tool's folders.
  set(candidates "")
  if(${var})
    list(APPEND candidates "${${var}}")
  endif()
  foreach(name IN LISTS shapes_tool_${tool}_names)
    unset(candidate)
    find_program(candidate ${name} PATHS ${shapes_tool_${tool}_paths} NO_CACHE)
    if(candidate)
      list(APPEND candidates "${candidate}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES candidates)
  set(through "")
  if(candidates AND DEFINED shapes_tool_${tool}_through)
    list(GET shapes_tool_${tool}_through 0 runner)
    shapes_find_tool(${runner})
    if(NOT SHAPES_TOOL_${runner})
      set(${var} "${var}-NOTFOUND" CACHE FILEPATH "${tool}, as it says it is (cmake/tools.cmake)"
          FORCE)
      set(${var}_WHY "${tool} is asked through ${runner}: ${SHAPES_TOOL_${runner}_WHY}"
          PARENT_SCOPE)
      return()
    endif()
    set(through ${shapes_tool_${tool}_through})
    list(REMOVE_AT through 0)
    list(PREPEND through "${SHAPES_TOOL_${runner}}")
  endif()
  set(found "")
  set(refused "")
  foreach(candidate IN LISTS candidates)
    execute_process(COMMAND ${through} "${candidate}" ${shapes_tool_${tool}_ask}
                    RESULT_VARIABLE status OUTPUT_VARIABLE answer ERROR_VARIABLE said TIMEOUT 20)
    if(answer STREQUAL "")
      set(answer "${said}")
    endif()
    if(status STREQUAL "0" AND answer MATCHES "${shapes_tool_${tool}_answer}")
      set(found "${candidate}")
      string(REGEX REPLACE "\n.*" "" version "${answer}")
      break()
    endif()
    string(REGEX REPLACE "\n.*" "" first "${answer}")
    set(ask ${shapes_tool_${tool}_ask})
    list(APPEND refused "${candidate} is not ${tool} (${ask}: status ${status}, \"${first}\")")
  endforeach()
  set(install "install ${shapes_tool_${tool}_package}")
  if(found)
    # A script's standard output is its answer (release.cmake's time).
    set(level STATUS)
    if(CMAKE_SCRIPT_MODE_FILE)
      set(level VERBOSE)
    endif()
    message(${level} "Found ${tool}: ${found} (${version})")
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
