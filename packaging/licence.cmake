# The copyright line of LICENSE, for what states it elsewhere (the Debian
# copyright file, the Windows program's version resource):
#   SHAPES_COPYRIGHT         e.g. "2026 the shapes-demo authors"
#   SHAPES_COPYRIGHT_HOLDER  e.g. "the shapes-demo authors"
include_guard(GLOBAL)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE SHAPES_COPYRIGHT REGEX "^Copyright ")
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" SHAPES_COPYRIGHT "${SHAPES_COPYRIGHT}")
string(REGEX REPLACE "^[0-9, -]+ " "" SHAPES_COPYRIGHT_HOLDER "${SHAPES_COPYRIGHT}")
