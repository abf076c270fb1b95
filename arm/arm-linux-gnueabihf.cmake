# Cross-builds for 32-bit ARM Linux with hardware floating point (Debian's
# armhf; Raspberry Pi OS 32-bit) with Debian's g++-arm-linux-gnueabihf,
# against the armhf libraries installed through multiarch
# (scripts/package --arch armhf installs them):
#   cmake --preset armhf
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=arm/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/multiarch.cmake)
