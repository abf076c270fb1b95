// The program cross-built for ARM boards (scripts/package --arch), as a
// person on one meets it, run here under qemu-user: each architecture's
// program on the harness's own virtual desktops. X being a network
// protocol, the emulated program talks to this machine's Xvfb and openbox
// as a native one does, and renders with its own architecture's Mesa
// (llvmpipe), installed beside this machine's through multiarch.
#include <gtest/gtest.h>

#include <string>

#include "support/build_values.h"
#include "support/core.h"
#include "support/demo.h"

namespace {

// The program of one architecture, started through its qemu. Measured
// with shapes-snapshot (a desktop, the program's first full-screen frame
// of the scene, Escape): 2.9 to 3.4 s emulated against 1.8 to 1.9 s
// natively, the desktop's own start being the same, so the program itself
// is about 3 times as slow. The deadlines are 4 times the native ones.
Platform emulated(const std::string& name, const std::string& qemu, const std::string& program) {
  Platform p;
  p.name = name;
  p.launch.command = {qemu, program};
  p.slowdown = 4;
  return p;
}

INSTANTIATE_TEST_SUITE_P(Arm, CoreTest,
                         ::testing::ValuesIn(coreCases({
                             emulated("Arm64", QEMU_AARCH64, ARM64_PROGRAM),
                             emulated("Armhf", QEMU_ARM, ARMHF_PROGRAM),
                         })),
                         coreCaseName);

}  // namespace
