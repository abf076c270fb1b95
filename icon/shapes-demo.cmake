# The program's icon, the one picture every platform's icon is written from
# (icon/icon.cmake): a red triangle left of a light blue square on black,
# the shapes as the program frames them on a square window.
#
# SHAPES_ICON_VIEW_BOX: the side of the square the corners are given in,
# a whole number of units, with x rightwards and y downwards from the top
# left corner. SHAPES_ICON_POLYGONS: the polygons, back to front, each one
# string "#RRGGBB x,y x,y ...", its fill and its corners, single-spaced
# (icon/picture.cmake says what it takes).
set(SHAPES_ICON_VIEW_BOX 256)
set(SHAPES_ICON_POLYGONS
    "#000000 0,0 256,0 256,256 0,256"
    "#ff0000 58.2,81.5 11.7,174.5 104.8,174.5"
    "#8080ff 151.3,81.5 244.3,81.5 244.3,174.5 151.3,174.5")
