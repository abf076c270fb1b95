# The program's icon, made for every platform from the one picture,
# icon/shapes-demo.svg. Its polygons are read here, at configure time, into
#   - SHAPES_ICON_SVG: the picture itself (Linux's scalable icon, the favicon);
#   - ${PROJECT_BINARY_DIR}/icon/icon_picture.h: the polygons as C++ data,
#     from which the X11 program draws its window icon (app/x11_identity.cpp),
#     with nothing but a compiler;
#   - icon/shapes-demo-SIZE.mvg: the picture at SIZE pixels in ImageMagick's
#     vector language, from which shapes_icon_png() renders PNGs and
#     windows.cmake the .ico.
# Without ImageMagick (SHAPES_IMAGEMAGICK) there are no PNGs nor .ico:
# Linux gets the scalable icon alone, the Windows program none, the web
# manifest the SVG alone.
include_guard(GLOBAL)

set(SHAPES_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/shapes-demo.svg)
set(icon_dir ${PROJECT_BINARY_DIR}/icon)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${SHAPES_ICON_SVG})
file(READ ${SHAPES_ICON_SVG} icon_text)

# Writes `content` to `path`, leaving the file (and its time) alone when it
# already holds it, so that configuring again rebuilds nothing.
function(icon_write path content)
  file(WRITE ${path}.new "${content}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

if(NOT icon_text MATCHES "viewBox=\"0 0 ([0-9]+) ([0-9]+)\"" OR
   NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
  message(FATAL_ERROR "${SHAPES_ICON_SVG}: the picture wants a square viewBox=\"0 0 N N\"")
endif()
set(SHAPES_ICON_FRAME ${CMAKE_MATCH_1})

# Each polygon as "RRGGBB|x,y x,y ...", back to front.
string(REGEX MATCHALL "<polygon[^>]*>" icon_elements "${icon_text}")
set(icon_polygons "")
foreach(element IN LISTS icon_elements)
  if(NOT element MATCHES "fill=\"#([0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F])\"")
    message(FATAL_ERROR "${SHAPES_ICON_SVG}: ${element} has no fill=\"#RRGGBB\"")
  endif()
  set(fill ${CMAKE_MATCH_1})
  if(NOT element MATCHES "points=\"([0-9., ]+)\"")
    message(FATAL_ERROR "${SHAPES_ICON_SVG}: ${element} has no points=\"x,y x,y ...\"")
  endif()
  string(STRIP "${CMAKE_MATCH_1}" points)
  list(APPEND icon_polygons "${fill}|${points}")
endforeach()
if(NOT icon_polygons)
  message(FATAL_ERROR "${SHAPES_ICON_SVG}: no <polygon> in the picture")
endif()

# The C++ data: each polygon's colour and corners, in the frame's units.
set(icon_data "")
foreach(polygon IN LISTS icon_polygons)
  string(REPLACE "|" ";" parts "${polygon}")
  list(GET parts 0 fill)
  list(GET parts 1 points)
  string(REPLACE " " ";" corners "${points}")
  list(LENGTH corners count)
  if(count GREATER 8)
    message(FATAL_ERROR "${SHAPES_ICON_SVG}: a polygon of ${count} corners; 8 at most")
  endif()
  string(REPLACE ";" "}, {" corner_list "${corners}")
  string(APPEND icon_data "    {0x${fill}, ${count}, {{${corner_list}}}},\n")
endforeach()
icon_write(${icon_dir}/icon_picture.h
"// Made by icon/icon.cmake from icon/shapes-demo.svg: the icon's polygons,
// back to front, in a square of ICON_FRAME units with y downwards.
#ifndef SHAPES_ICON_PICTURE_H
#define SHAPES_ICON_PICTURE_H

struct IconPolygon {
  unsigned long rgb;  // 0xRRGGBB
  int count;          // corners used
  struct {
    double x, y;
  } corners[8];
};

constexpr double ICON_FRAME = ${SHAPES_ICON_FRAME};
constexpr IconPolygon ICON_POLYGONS[] = {
${icon_data}};

#endif
")

# The picture at `size` pixels as MVG, written at configure time;
# `out_var` is set to its path.
function(shapes_icon_mvg size out_var)
  math(EXPR micro "${size} * 1000000 / ${SHAPES_ICON_FRAME}")
  math(EXPR whole "${micro} / 1000000")
  math(EXPR fraction "1000000 + ${micro} % 1000000")
  string(SUBSTRING "${fraction}" 1 6 fraction)
  set(text "viewbox 0 0 ${size} ${size}\nscale ${whole}.${fraction},${whole}.${fraction}\n")
  foreach(polygon IN LISTS icon_polygons)
    string(REPLACE "|" ";" parts "${polygon}")
    list(GET parts 0 fill)
    list(GET parts 1 points)
    string(APPEND text "fill #${fill}\npolygon ${points}\n")
  endforeach()
  icon_write(${icon_dir}/shapes-demo-${size}.mvg "${text}")
  set(${out_var} ${icon_dir}/shapes-demo-${size}.mvg PARENT_SCOPE)
endfunction()

# Renders the picture as a `size` pixel RGBA PNG at `out`, in the build.
function(shapes_icon_png size out)
  shapes_icon_mvg(${size} mvg)
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${SHAPES_IMAGEMAGICK} -background black mvg:${mvg} -depth 8 -alpha on
            -define png:color-type=6 png:${out}
    DEPENDS ${mvg} ${SHAPES_ICON_SVG} VERBATIM)
endfunction()

find_program(SHAPES_IMAGEMAGICK NAMES magick convert-im6.q16 convert
             DOC "ImageMagick, which renders the icon's PNGs and the Windows .ico")
