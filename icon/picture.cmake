# The icon's picture as data (icon/shapes-demo.cmake), taken exactly or
# refused, and the SVG written from it. The data sets
#   SHAPES_ICON_VIEW_BOX, a whole number above 0, the square's side;
#   SHAPES_ICON_POLYGONS, one or more "#RRGGBB x,y x,y ...": a fill of six
#     hexadecimal digits, then 3 to SHAPES_ICON_MAX_CORNERS corners, each
#     number digits with an optional fraction, from 0 to the view box, one
#     space before each corner.
# Anything else stops with the file, the polygon and a one-line reason.
#
#   shapes_read_picture(FILE VIEW_BOX_VAR POLYGONS_VAR)
#     sets the two to the data's, once it is taken.
#   shapes_write_svg(VIEW_BOX POLYGONS SVG)
#     writes them as an SVG of polygons at SVG, leaving an SVG that holds
#     them already alone (shapes_icon_write).
#
# Run as a script, cmake -DPICTURE=FILE [-DSVG=OUT] -P icon/picture.cmake
# prints the view box and the polygons, or fails with the reason, and
# writes the SVG at OUT.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.21)
endif()

# The most corners a polygon has: the size of each polygon's array of
# corners in the program's icon data (icon/icon.cmake).
set(SHAPES_ICON_MAX_CORNERS 8)

function(shapes_read_picture file view_box_var polygons_var)
  unset(SHAPES_ICON_VIEW_BOX)
  unset(SHAPES_ICON_POLYGONS)
  include(${file})
  set(view_box "${SHAPES_ICON_VIEW_BOX}")
  if(NOT view_box MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "${file}: the view box \"${view_box}\" is not a whole number above 0")
  endif()
  if(NOT SHAPES_ICON_POLYGONS)
    message(FATAL_ERROR "${file}: no polygon in SHAPES_ICON_POLYGONS")
  endif()
  set(hex "[0-9a-fA-F]")
  set(number "[0-9]+(\\.[0-9]+)?")
  set(index 0)
  foreach(polygon IN LISTS SHAPES_ICON_POLYGONS)
    math(EXPR index "${index} + 1")
    set(at "${file}: polygon ${index}, \"${polygon}\"")
    if(NOT polygon MATCHES "^#${hex}${hex}${hex}${hex}${hex}${hex}( (.*))?$")
      message(FATAL_ERROR "${at}: its fill is not #RRGGBB")
    endif()
    set(corners "${CMAKE_MATCH_2}")
    if(NOT corners MATCHES "^${number},${number}( ${number},${number})*$")
      message(FATAL_ERROR "${at}: its corners are not single-spaced x,y of digits with an "
                          "optional fraction")
    endif()
    string(REPLACE " " ";" corners "${corners}")
    list(LENGTH corners count)
    if(count LESS 3 OR count GREATER SHAPES_ICON_MAX_CORNERS)
      message(FATAL_ERROR "${at}: ${count} corners, not 3 to ${SHAPES_ICON_MAX_CORNERS}")
    endif()
    string(REPLACE "," ";" coordinates "${corners}")
    foreach(value IN LISTS coordinates)
      if(value GREATER view_box)
        message(FATAL_ERROR "${at}: ${value} is outside the view box, 0 to ${view_box}")
      endif()
    endforeach()
  endforeach()
  set(${view_box_var} "${view_box}" PARENT_SCOPE)
  set(${polygons_var} "${SHAPES_ICON_POLYGONS}" PARENT_SCOPE)
endfunction()

# Writes `content` to `path`, leaving the file (and its time) alone when it
# already holds it, so that configuring again rebuilds nothing.
function(shapes_icon_write path content)
  file(WRITE ${path}.new "${content}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

function(shapes_write_svg view_box polygons svg)
  set(elements "")
  foreach(polygon IN LISTS polygons)
    string(SUBSTRING "${polygon}" 0 7 fill)
    string(SUBSTRING "${polygon}" 8 -1 corners)
    string(APPEND elements "  <polygon fill=\"${fill}\" points=\"${corners}\"/>\n")
  endforeach()
  shapes_icon_write(${svg} "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!-- The program's icon, written from icon/shapes-demo.cmake. -->
<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"${view_box}\" height=\"${view_box}\" \
viewBox=\"0 0 ${view_box} ${view_box}\">
${elements}</svg>
")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  shapes_read_picture("${PICTURE}" view_box polygons)
  message("view box ${view_box}")
  foreach(polygon IN LISTS polygons)
    message("${polygon}")
  endforeach()
  if(SVG)
    shapes_write_svg(${view_box} "${polygons}" "${SVG}")
  endif()
endif()
