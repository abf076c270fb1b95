// The program cross-built for ARM boards (scripts/package --arch), as a
// person on one meets it, run here under qemu-user: each architecture's
// program on the harness's own virtual desktops. X being a network
// protocol, the emulated program talks to this machine's Xvfb and openbox
// as a native one does, and renders with its own architecture's Mesa
// (llvmpipe), installed beside this machine's through multiarch.
#include <gtest/gtest.h>

#include <string>

#include "support/core.h"
#include "support/demo.h"

namespace {

// The program of one architecture, started through its qemu. Emulated, it
// takes about 3 s to show its first frame where the native one takes
// under 1; the deadlines are 4 times the native ones, to leave room for a
// loaded machine.
Platform emulated(const std::string& name, const std::string& qemu, const std::string& program) {
  Platform p;
  p.name = name;
  p.launch.command = {qemu, program};
  p.slowdown = 4;
  return p;
}

INSTANTIATE_TEST_SUITE_P(Arm, CoreTest,
                         ::testing::ValuesIn(coreCases({
                             emulated("Arm64", SHAPES_QEMU_AARCH64, SHAPES_ARM64_DEMO),
                             emulated("Armhf", SHAPES_QEMU_ARM, SHAPES_ARMHF_DEMO),
                         })),
                         coreCaseName);

}  // namespace
