// Booted machines with a screen: each row of the table is a guest that
// guest/image made from its recipe (guest/ROW.sh), booted under QEMU's
// software emulation with a virtio GPU, whose own output is read through
// QEMU's monitor and judged by the scene check; keys are typed through
// the monitor, and root's shell on the serial console asks systemd what
// happened.
//
// The kiosk row: docs/kiosk.md's commands run as written at the guest's
// first boot, then its reboot. Its cases run in order on one boot (a boot
// costs about 30 s and 40 CPU-seconds): the scene full screen at the
// output's own mode, the unit naming what the recipe made, Escape and
// systemd's restart, and `systemctl stop` with the login prompt started
// giving the console back.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness/guest.h"
#include "harness/recipe.h"
#include "harness/scene.h"

namespace {

using harness::milliseconds;

// A guest of the table: its image's folder (guest/image's link), how it
// boots, and why its rendering differs from real hardware, if it does.
struct BootedRow {
  std::string name;
  harness::GuestBoot boot;
  std::string renderingDiffers;
};

const std::vector<BootedRow>& bootedRows() {
  static const std::vector<BootedRow> rows{
      {"kiosk",
       {SHAPES_QEMU_SYSTEM,
        SHAPES_GUESTS "/kiosk",
        {"systemd.setenv=WLR_RENDERER=pixman"},
        2,
        2048},
       "cage draws with wlroots' pixman renderer: on virtio-gpu its GL renderer crashes in "
       "Mesa's kms_swrast (DRI2 cannot create a screen), where real hardware takes the GL "
       "path; the unit itself is left as real hardware needs it"},
  };
  return rows;
}

const BootedRow& row(const std::string& name) {
  for (const auto& r : bootedRows()) {
    if (r.name == name) return r;
  }
  throw std::runtime_error("no booted row " + name);
}

// How long a boot may take to show the scene: the case's real limit, ten
// times what one took on a loaded 2-core machine.
const milliseconds BOOT_LIMIT(300000);

// The scene check on the guest's whole screen: the probes it gets wrong,
// or why the screen could not be read.
std::vector<std::string> screenMismatches(harness::Guest& guest, int* width = nullptr,
                                          int* height = nullptr) {
  auto screen = guest.screen();
  if (!screen) return {"QEMU's monitor wrote no screen"};
  if (width) *width = screen->width;
  if (height) *height = screen->height;
  return harness::sceneMismatches(*screen);
}

// Waits until the screen shows the scene (`shown`) or does not; whether
// it came within `timeout`.
bool waitForScene(harness::Guest& guest, bool shown, milliseconds timeout) {
  return harness::waitUntil([&] { return screenMismatches(guest).empty() == shown; }, timeout,
                            milliseconds(500));
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += "\n  " + line;
  return all;
}

// The first line of `text`.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class KioskTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto& kiosk = row("kiosk");
    std::printf("rendering: %s\n", kiosk.renderingDiffers.c_str());
    guest_ = std::make_unique<harness::Guest>(kiosk.boot);
  }
  static void TearDownTestSuite() {
    if (guest_ && ::testing::UnitTest::GetInstance()->failed_test_count() > 0) {
      std::printf("the guest's console:\n%s\n", guest_->console().c_str());
    }
    guest_.reset();
  }
  // Runs a command in the guest, which must succeed; its output.
  static std::string run(const std::string& command) {
    auto result = guest_->run(command);
    EXPECT_EQ(result.status, 0) << command << ":\n" << result.output;
    return result.output;
  }
  // A property of the kiosk's service as systemd has it now.
  static std::string property(const std::string& name) {
    return firstLine(run("systemctl show --value -p " + name + " shapes-kiosk.service"));
  }
  static std::unique_ptr<harness::Guest> guest_;
};
std::unique_ptr<harness::Guest> KioskTest::guest_;

TEST_F(KioskTest, SceneFullScreenAtTheOutputsOwnMode) {
  ASSERT_TRUE(waitForScene(*guest_, true, BOOT_LIMIT))
      << "no scene on the guest's screen " << BOOT_LIMIT.count()
      << " ms after power-on:" << joined(screenMismatches(*guest_));
  std::printf("the scene %ld ms after power-on\n", guest_->uptimeMs());
  int width = 0;
  int height = 0;
  ASSERT_TRUE(screenMismatches(*guest_, &width, &height).empty());
  // The connector's first mode is its preferred one, the output's own.
  const std::string mode = firstLine(run("cat /sys/class/drm/card0-Virtual-1/modes"));
  EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), mode)
      << "the screen is not at the output's own mode";
}

// What the unit names is what the recipe made and installed: its user,
// its PAM service, both programs of its command, and its target, the
// default one.
TEST_F(KioskTest, UnitNamesWhatTheRecipeMade) {
  const std::string user = property("User");
  EXPECT_EQ(user, harness::recipeWord(harness::shBlock(harness::readFile(SHAPES_KIOSK_GUIDE)),
                                      "useradd"));
  run("getent passwd " + user);
  run("test -f /etc/pam.d/" + property("PAMName"));
  // ExecStart as systemd shows it: "{ path=... ; argv[]=WORDS ; ... }".
  const std::string exec = property("ExecStart");
  const size_t from = exec.find("argv[]=");
  ASSERT_NE(from, std::string::npos) << exec;
  std::istringstream words(exec.substr(from + 7, exec.find(" ;", from) - from - 7));
  std::vector<std::string> argv;
  for (std::string word; words >> word;) argv.push_back(word);
  ASSERT_GE(argv.size(), 3u) << exec;
  run("test -x " + argv.front() + " && test -x " + argv.back());
  EXPECT_EQ(firstLine(run("systemctl get-default")), harness::kioskUnitValue("WantedBy"));
  EXPECT_EQ(firstLine(run("systemctl is-enabled shapes-kiosk.service")), "enabled");
}

TEST_F(KioskTest, EscapeEndsTheProgramAndSystemdStartsItAgain) {
  ASSERT_TRUE(waitForScene(*guest_, true, BOOT_LIMIT));
  const std::string restarts = property("NRestarts");
  guest_->sendKey("esc");
  const long typed = guest_->uptimeMs();
  ASSERT_TRUE(waitForScene(*guest_, false, milliseconds(30000)))
      << "the scene is still there 30 s after Escape";
  ASSERT_TRUE(waitForScene(*guest_, true, milliseconds(120000)))
      << "no scene again within 120 s of Escape:" << joined(screenMismatches(*guest_));
  std::printf("the scene back %ld ms after Escape\n", guest_->uptimeMs() - typed);
  EXPECT_EQ(property("NRestarts"), std::to_string(std::stoi(restarts) + 1));
  EXPECT_EQ(property("ExecMainStatus"), "0") << "cage's status after Escape";
  EXPECT_NE(run("journalctl -b -u shapes-kiosk.service").find("Scheduled restart job"),
            std::string::npos)
      << "the journal shows no restart";
}

// The guide's two commands: stop the kiosk, then start the first
// console's login prompt, which the unit stopped (it conflicts with it)
// and nothing starts again by itself.
TEST_F(KioskTest, StopAndTheLoginPromptGiveTheConsoleBack) {
  run("systemctl stop shapes-kiosk.service");
  // cage 0.1.4 ends by a signal of its own on systemd's SIGTERM, so the
  // unit may be "failed" rather than "inactive": stopped either way.
  const std::string state =
      firstLine(guest_->run("systemctl is-active shapes-kiosk.service").output);
  EXPECT_TRUE(state == "inactive" || state == "failed") << state;
  std::printf("stopped: %s (%s)\n", state.c_str(),
              run("systemctl show -p Result -p ExecMainCode -p ExecMainStatus shapes-kiosk.service")
                  .c_str());
  run("systemctl start getty@tty1.service");
  EXPECT_TRUE(waitForScene(*guest_, false, milliseconds(30000)))
      << "the scene stays on the screen after the kiosk stopped";
  EXPECT_EQ(firstLine(run("cat /sys/class/tty/tty0/active")), "tty1")
      << "the screen shows another console";
  EXPECT_EQ(firstLine(run("systemctl is-active getty@tty1.service")), "active");
}

}  // namespace
