# Cross-builds for 64-bit ARM Linux (Debian's arm64; Raspberry Pi OS
# 64-bit) with Debian's g++-aarch64-linux-gnu, against the arm64 libraries
# installed through multiarch (scripts/package --arch arm64 installs them):
#   cmake --preset arm64
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=arm/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/multiarch.cmake)
