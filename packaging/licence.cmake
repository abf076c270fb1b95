# The copyright line of LICENSE, for what states it elsewhere (the Debian
# copyright file, the Windows program's version resource):
#   SHAPES_COPYRIGHT         e.g. "2026 the shapes-demo authors"
#   SHAPES_COPYRIGHT_HOLDER  e.g. "the shapes-demo authors"
# Variables are a folder's own: each folder that includes it reads LICENSE
# for itself, once.
include_guard(DIRECTORY)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../LICENSE SHAPES_COPYRIGHT REGEX "^Copyright ")
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" SHAPES_COPYRIGHT "${SHAPES_COPYRIGHT}")
string(REGEX REPLACE "^[0-9, -]+ " "" SHAPES_COPYRIGHT_HOLDER "${SHAPES_COPYRIGHT}")
