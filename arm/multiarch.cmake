# What the ARM toolchain files share: Debian's cross compiler for the GNU
# triplet CMAKE_LIBRARY_ARCHITECTURE, and the libraries of that
# architecture installed beside this machine's own through multiarch
# (libglut-dev:arm64, ...). Their headers are in /usr/include, which every
# architecture shares, and their libraries and CMake packages in the
# folders named for the triplet (/usr/lib/TRIPLET), which CMake searches
# for that triplet; this machine's own folders are not searched.
set(CMAKE_SYSTEM_NAME Linux)
find_program(CMAKE_C_COMPILER NAMES ${CMAKE_LIBRARY_ARCHITECTURE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${CMAKE_LIBRARY_ARCHITECTURE}-g++ REQUIRED)
