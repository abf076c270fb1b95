# The program's icon, written for every platform from the one picture, the
# polygons of icon/shapes-demo.cmake, which icon/picture.cmake takes exactly
# or refuses at configure time. From them come
#   - SHAPES_ICON_SVG: the picture as an SVG, written in the build (Linux's
#     scalable icon, the favicon, and what the PNGs are rendered from);
#   - the target shapes_icon_picture, whose header icon/icon_picture.h holds
#     the polygons as C++ data, from which the X11 program draws its window
#     icon (app/x11_identity.cpp), with nothing but a compiler;
#   - shapes_icon_png() and shapes_icon_ico(): the SVG rendered by librsvg's
#     rsvg-convert, and packed into a Windows .ico by icoutils' icotool,
#     each used once it has said what it is (cmake/tools.cmake).
# Their users ask shapes_icon_renderers(CONSEQUENCE TOOL...) first. Without
# a renderer, a build whose outputs are published (SHAPES_PUBLISHED, which
# the presets of CMakePresets.json that make them set) stops at configure,
# in one line naming the package to install; any other build warns once,
# saying CONSEQUENCE, and has the scalable icon alone.
#
# Each folder that includes this file gets the variables, whichever folder
# included it first; the files it writes and the target are the project's,
# made once.
include_guard(DIRECTORY)
include(${PROJECT_SOURCE_DIR}/cmake/tools.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/picture.cmake)

set(icon_data_file ${CMAKE_CURRENT_LIST_DIR}/shapes-demo.cmake)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${icon_data_file} ${CMAKE_CURRENT_LIST_DIR}/picture.cmake)
shapes_read_picture(${icon_data_file} SHAPES_ICON_VIEW_BOX icon_polygons)
set(SHAPES_ICON_SVG ${PROJECT_BINARY_DIR}/icon/shapes-demo.svg)
shapes_write_svg(${SHAPES_ICON_VIEW_BOX} "${icon_polygons}" ${SHAPES_ICON_SVG})

# The C++ data: each polygon's colour and corners, in the view box's units,
# in a folder of its own that the target shapes_icon_picture gives its users.
set(icon_data "")
foreach(polygon IN LISTS icon_polygons)
  string(SUBSTRING "${polygon}" 1 6 fill)
  string(SUBSTRING "${polygon}" 8 -1 corners)
  string(REPLACE " " ";" corners "${corners}")
  list(LENGTH corners count)
  string(REPLACE ";" "}, {" corner_list "${corners}")
  string(APPEND icon_data "    {0x${fill}, ${count}, {{${corner_list}}}},\n")
endforeach()
set(icon_include ${PROJECT_BINARY_DIR}/icon-picture)
shapes_icon_write(${icon_include}/icon/icon_picture.h
"// Made by icon/icon.cmake from icon/shapes-demo.cmake: the icon's polygons,
// back to front, in a square of ICON_FRAME units with y downwards.
#ifndef SHAPES_ICON_PICTURE_H
#define SHAPES_ICON_PICTURE_H

constexpr int ICON_MAX_CORNERS = ${SHAPES_ICON_MAX_CORNERS};

struct IconPolygon {
  unsigned long rgb;  // 0xRRGGBB
  int count;          // corners used
  struct {
    double x, y;
  } corners[ICON_MAX_CORNERS];
};

constexpr double ICON_FRAME = ${SHAPES_ICON_VIEW_BOX};
constexpr IconPolygon ICON_POLYGONS[] = {
${icon_data}};

#endif
")
if(NOT TARGET shapes_icon_picture)
  add_library(shapes_icon_picture INTERFACE)
  target_include_directories(shapes_icon_picture INTERFACE ${icon_include})
endif()

# Whether the tools named after `consequence` (rsvg-convert, icotool) have
# said what they are: sets SHAPES_ICON_RENDERERS in the caller's scope, or
# stops or warns as the head of this file says.
function(shapes_icon_renderers consequence)
  set(why "")
  foreach(tool IN LISTS ARGN)
    shapes_find_tool(${tool})
    if(NOT SHAPES_TOOL_${tool})
      list(APPEND why "${SHAPES_TOOL_${tool}_WHY}")
    endif()
  endforeach()
  string(REPLACE ";" "; " why "${why}")
  if(why AND SHAPES_PUBLISHED)
    message(FATAL_ERROR "The published icons need their renderer: ${why}")
  elseif(why)
    message(WARNING "${why}: ${consequence}")
  endif()
  if(why)
    set(SHAPES_ICON_RENDERERS FALSE PARENT_SCOPE)
  else()
    set(SHAPES_ICON_RENDERERS TRUE PARENT_SCOPE)
  endif()
endfunction()

# Renders the picture as a `size` pixel RGBA PNG at `out`, in the build.
function(shapes_icon_png size out)
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${SHAPES_TOOL_rsvg-convert} --width=${size} --height=${size} --format=png
            --output=${out} ${SHAPES_ICON_SVG}
    DEPENDS ${SHAPES_ICON_SVG} VERBATIM)
endfunction()

# Packs the picture at each of `sizes` pixels (the first stored as PNG, as
# Windows takes a large icon, the others as bitmaps) into the Windows icon
# `out`.
function(shapes_icon_ico out)
  set(arguments "")
  set(pngs "")
  foreach(size IN LISTS ARGN)
    set(png ${PROJECT_BINARY_DIR}/icon-ico/${size}.png)
    shapes_icon_png(${size} ${png})
    if(pngs)
      list(APPEND arguments ${png})
    else()
      list(APPEND arguments --raw=${png})
    endif()
    list(APPEND pngs ${png})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${SHAPES_TOOL_icotool} --create --output=${out} ${arguments}
    DEPENDS ${pngs} VERBATIM)
endfunction()
