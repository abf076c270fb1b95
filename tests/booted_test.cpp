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
// systemd's restart, a start without the seat ending the unit and
// systemd's restart, and `systemctl stop` giving the console back.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness/guest.h"
#include "harness/recipe.h"
#include "harness/scene.h"
#include "support/build_values.h"
#include "support/modes.h"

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
       {QEMU_SYSTEM,
        std::string(GUESTS_FOLDER) + "/kiosk",
        {"systemd.setenv=WLR_RENDERER=pixman"},
        KIOSK_PROCESSORS,
        2048},
       "cage draws with wlroots' pixman renderer: on virtio-gpu its GL renderer crashes in "
       "Mesa's kms_swrast (DRI2 cannot create a screen), where real hardware takes the GL "
       "path; the unit itself is left as real hardware needs it"},
      {"gnome",
       {QEMU_SYSTEM, std::string(GUESTS_FOLDER) + "/gnome", {"quiet"}, GNOME_PROCESSORS, 3072},
       ""},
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
// How long the kiosk may take to come back after it ended: the unit's 2 s
// before a restart and, after a start that failed, its 30 s for a start,
// with room for a loaded machine.
const milliseconds RESTART_LIMIT(120000);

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

// The last 40 lines the guest's serial console said, for a boot's failure:
// a case that gives up on a boot may be ended by its test's limit before
// the suite's end prints the whole console.
std::string consoleEnd(const harness::Guest& guest) {
  const std::string said = guest.console();
  size_t from = said.size();
  for (int lines = 0; from > 0 && lines <= 40; --from) lines += said[from - 1] == '\n';
  return "\nthe serial console's last 40 lines:\n" + said.substr(from);
}

// Boots the row's guest, or gives none and says why in `failure`: each
// case then fails in its SetUp, where GoogleTest would call the cases of
// a suite whose set-up threw skipped.
std::unique_ptr<harness::Guest> boot(const BootedRow& row, std::string& failure) {
  try {
    return std::make_unique<harness::Guest>(row.boot);
  } catch (const std::exception& e) {
    failure = e.what();
    return nullptr;
  }
}

class KioskTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto& kiosk = row("kiosk");
    std::printf("rendering: %s\n", kiosk.renderingDiffers.c_str());
    guest_ = boot(kiosk, bootFailure_);
  }
  void SetUp() override { ASSERT_TRUE(guest_) << "the guest did not boot: " << bootFailure_; }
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
  // Whether the first console's login prompt runs ("active") or not.
  static std::string loginPrompt() {
    return firstLine(guest_->run("systemctl is-active getty@tty1.service").output);
  }
  // When the first console's login prompt last started, however briefly.
  static std::string loginPromptStarted() {
    return firstLine(
        run("systemctl show --value -p InactiveExitTimestampMonotonic getty@tty1.service"));
  }
  static std::unique_ptr<harness::Guest> guest_;
  static std::string bootFailure_;
};
std::unique_ptr<harness::Guest> KioskTest::guest_;
std::string KioskTest::bootFailure_;

TEST_F(KioskTest, SceneFullScreenAtTheOutputsOwnMode) {
  ASSERT_TRUE(waitForScene(*guest_, true, BOOT_LIMIT))
      << "no scene on the guest's screen " << BOOT_LIMIT.count()
      << " ms after power-on:" << joined(screenMismatches(*guest_)) << consoleEnd(*guest_);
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
  EXPECT_EQ(user, harness::recipeWord(harness::shBlock(harness::readFile(KIOSK_GUIDE)), "useradd"));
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
  const std::string prompt = loginPromptStarted();
  guest_->sendKey("esc");
  const long typed = guest_->uptimeMs();
  ASSERT_TRUE(waitForScene(*guest_, false, milliseconds(30000)))
      << "the scene is still there 30 s after Escape";
  ASSERT_TRUE(waitForScene(*guest_, true, RESTART_LIMIT))
      << "no scene again within " << RESTART_LIMIT.count()
      << " ms of Escape:" << joined(screenMismatches(*guest_));
  std::printf("the scene back %ld ms after Escape\n", guest_->uptimeMs() - typed);
  EXPECT_EQ(property("NRestarts"), std::to_string(std::stoi(restarts) + 1));
  EXPECT_EQ(property("ExecMainStatus"), "0") << "cage's status after Escape";
  EXPECT_NE(run("journalctl -b -u shapes-kiosk.service").find("Scheduled restart job"),
            std::string::npos)
      << "the journal shows no restart";
  EXPECT_EQ(loginPromptStarted(), prompt) << "the login prompt started between the kiosk's runs";
}

// A seat that logind refuses (polkit masked, as on a system without
// polkitd): once Escape has ended the program, the next start cannot
// take the seat, so cage cannot start its program; that start times out
// and ends the unit, and systemd starts it again. Once polkit is back, a
// start shows the scene.
TEST_F(KioskTest, StartWithoutTheSeatEndsTheUnitAndRestartsIt) {
  ASSERT_TRUE(waitForScene(*guest_, true, BOOT_LIMIT));
  run("systemctl mask --now polkit.service");
  const int restarts = std::stoi(property("NRestarts"));
  const std::string prompt = loginPromptStarted();
  guest_->sendKey("esc");
  const long typed = guest_->uptimeMs();
  // The restart after Escape, then the one after the start that failed.
  EXPECT_TRUE(harness::waitUntil([&] { return std::stoi(property("NRestarts")) >= restarts + 2; },
                                 RESTART_LIMIT, milliseconds(2000)))
      << "the unit was not started again after a start without the seat: "
      << run("systemctl status --no-pager shapes-kiosk.service");
  std::printf("started again %ld ms after Escape without the seat\n", guest_->uptimeMs() - typed);
  const std::string journal = run("journalctl -b -u shapes-kiosk.service");
  EXPECT_NE(journal.find("start-post operation timed out"), std::string::npos) << journal;
  EXPECT_NE(run("journalctl -b -t cage").find("Unable to create the wlroots backend"),
            std::string::npos)
      << "cage did not say why it could not start";
  EXPECT_FALSE(screenMismatches(*guest_).empty()) << "the scene shows without the seat";
  run("systemctl unmask polkit.service");
  const long mended = guest_->uptimeMs();
  EXPECT_TRUE(waitForScene(*guest_, true, RESTART_LIMIT))
      << "no scene within " << RESTART_LIMIT.count()
      << " ms of polkit's return:" << joined(screenMismatches(*guest_));
  std::printf("the scene %ld ms after polkit's return\n", guest_->uptimeMs() - mended);
  EXPECT_EQ(firstLine(run("systemctl is-active shapes-kiosk.service")), "active");
  EXPECT_EQ(loginPromptStarted(), prompt) << "the login prompt started between the kiosk's runs";
}

// The guide's one command: stopping the kiosk gives the first console its
// login prompt back, which the unit stopped when it started (it conflicts
// with it).
TEST_F(KioskTest, StopGivesTheConsoleBack) {
  run("systemctl stop shapes-kiosk.service");
  // cage 0.1.4 ends by a signal of its own on systemd's SIGTERM, so the
  // unit may be "failed" rather than "inactive": stopped either way.
  const std::string state =
      firstLine(guest_->run("systemctl is-active shapes-kiosk.service").output);
  EXPECT_TRUE(state == "inactive" || state == "failed") << state;
  std::printf("stopped: %s (%s)\n", state.c_str(),
              run("systemctl show -p Result -p ExecMainCode -p ExecMainStatus shapes-kiosk.service")
                  .c_str());
  EXPECT_TRUE(waitForScene(*guest_, false, milliseconds(30000)))
      << "the scene stays on the screen after the kiosk stopped";
  EXPECT_EQ(firstLine(run("cat /sys/class/tty/tty0/active")), "tty1")
      << "the screen shows another console";
  EXPECT_TRUE(harness::waitUntil([&] { return loginPrompt() == "active"; }, milliseconds(30000),
                                 milliseconds(1000)))
      << "no login prompt on tty1 after the kiosk stopped: " << loginPrompt();
}

// The gnome row: GNOME 43 on Wayland as gdm's automatic login starts it,
// mutter on the guest's KMS device, and the program started at login from
// the package's desktop entry. Its cases run in order on one boot (about
// 90 s to the overview on 4 processors). The screen tells no window's
// geometry: the window is where the picture shows the scene
// (modes::seeInPicture), judged by the window-mode predicates.
class GnomeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { guest_ = boot(row("gnome"), bootFailure_); }
  void SetUp() override { ASSERT_TRUE(guest_) << "the guest did not boot: " << bootFailure_; }
  static void TearDownTestSuite() {
    if (guest_ && ::testing::UnitTest::GetInstance()->failed_test_count() > 0) {
      std::printf("the guest's console:\n%s\n", guest_->console().c_str());
    }
    guest_.reset();
  }
  // Runs a command in the guest as root; its output, the status checked.
  static std::string run(const std::string& command, int status = 0) {
    auto result = guest_->run(command);
    EXPECT_EQ(result.status, status) << command << ":\n" << result.output;
    return result.output;
  }
  // Runs a command in the guest as the user gdm logged in, on their session bus.
  static harness::GuestRun asUser(const std::string& command) {
    return guest_->run(
        "u=$(sed -n 's/^AutomaticLogin=//p' /etc/gdm3/daemon.conf) && "
        "runuser -u \"$u\" -- env DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/"
        "$(id -u \"$u\")/bus " +
        command);
  }
  // What the screen shows of the window now; nothing when it shows no scene.
  static std::optional<modes::Seen> seen(int* width = nullptr, int* height = nullptr) {
    auto screen = guest_->screen();
    if (!screen) return std::nullopt;
    if (width) *width = screen->width;
    if (height) *height = screen->height;
    return modes::seeInPicture(*screen, GNOME_TITLE);
  }
  // Waits until the screen shows the window as `look` says after a step
  // that asked for `asked` (none: full screen), and that the next picture
  // shows it so too; whether it did within `timeout`.
  static bool waitFor(const modes::Look& look, std::optional<harness::Rect> asked,
                      milliseconds timeout) {
    auto holds = [&] {
      modes::Context context;
      auto now = seen(&context.screenWidth, &context.screenHeight);
      context.asked = asked;
      return now && modes::matches(*now, look, context);
    };
    return harness::waitUntil(holds, timeout, milliseconds(500)) && holds();
  }
  static std::string described() {
    auto now = seen();
    return now ? modes::toString(*now) : "no scene on the screen";
  }
  // GNOME 43's frame: a 37-line title bar above the client, no side borders.
  static constexpr modes::FrameInset GNOME_TITLE{0, 37};
  static const harness::Rect DOWN;
  static std::unique_ptr<harness::Guest> guest_;
  static std::string bootFailure_;
};
const harness::Rect GnomeTest::DOWN{25, 25, 500, 500};
std::unique_ptr<harness::Guest> GnomeTest::guest_;
std::string GnomeTest::bootFailure_;

// How long a step may take to show on the screen: the case's real limit.
// Down took 7.6 s, and 59 s with the machine at a load of 84 on 15 cores.
const milliseconds STEP_LIMIT(180000);

// gdm logs the user in, gnome-shell takes the KMS device itself (not
// nested, not headless), and gnome-session starts the program through GIO
// from the package's own desktop entry.
TEST_F(GnomeTest, LoginStartsTheProgramFromItsDesktopEntry) {
  ASSERT_TRUE(harness::waitUntil([&] { return guest_->run("pgrep -x shapes-demo").status == 0; },
                                 BOOT_LIMIT, milliseconds(2000)))
      << "the program did not start within " << BOOT_LIMIT.count() << " ms of power-on"
      << consoleEnd(*guest_);
  std::printf("the program started %ld ms after power-on\n", guest_->uptimeMs());
  const std::string environment = run("tr '\\0' '\\n' </proc/$(pgrep -x shapes-demo)/environ");
  EXPECT_NE(environment.find("XDG_SESSION_TYPE=wayland"), std::string::npos) << environment;
  EXPECT_EQ(firstLine(run("readlink -f \"$(tr '\\0' '\\n' </proc/$(pgrep -x shapes-demo)/environ "
                          "| sed -n 's/^GIO_LAUNCHED_DESKTOP_FILE=//p')\"")),
            firstLine(run("dpkg -L shapes-demo | grep '^/usr/share/applications/.*desktop$'")))
      << "not started from the package's desktop entry";
  // The user's first gnome-shell: a process it forks is one more of that
  // name until it runs another program (two pids, once in 7 runs).
  const std::string shell =
      "$(pgrep -o -x -u \"$(sed -n 's/^AutomaticLogin=//p' "
      "/etc/gdm3/daemon.conf)\" gnome-shell)";
  run("ls -l /proc/" + shell + "/fd | grep -q ' /dev/dri/card0$'");
}

// GNOME opens on its overview after login; closing it, as a person does
// with Escape, shows the program full screen.
TEST_F(GnomeTest, FullScreenOnceTheOverviewCloses) {
  auto overviewShown = [&] {
    return asUser(
               "gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell "
               "--method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive")
        .output;
  };
  ASSERT_TRUE(
      harness::waitUntil([&] { return overviewShown().find("<true>") != std::string::npos; },
                         STEP_LIMIT, milliseconds(1000)))
      << "GNOME's overview did not open: " << overviewShown();
  const long typed = guest_->uptimeMs();
  guest_->sendKey("esc");
  ASSERT_TRUE(
      harness::waitUntil([&] { return overviewShown().find("<false>") != std::string::npos; },
                         STEP_LIMIT, milliseconds(1000)))
      << "GNOME's overview is still open after Escape: " << overviewShown();
  ASSERT_TRUE(waitFor(modes::Look{}, std::nullopt, STEP_LIMIT))
      << "not full screen once the overview closed: " << described();
  std::printf("full screen %ld ms after Escape, %ld ms after power-on\n",
              guest_->uptimeMs() - typed, guest_->uptimeMs());
}

TEST_F(GnomeTest, DownGivesAWindowBelowTheTopBar) {
  modes::Look belowTheBar;
  belowTheBar.kind = modes::Look::AT;
  belowTheBar.at = {25, 32, 500, 500};
  belowTheBar.why = "GNOME keeps a window's frame below its 32-line top bar";
  const long typed = guest_->uptimeMs();
  guest_->sendKey("down");
  ASSERT_TRUE(waitFor(belowTheBar, DOWN, STEP_LIMIT))
      << modes::describe(belowTheBar) << "; the screen shows " << described();
  std::printf("Down shown in %ld ms\n", guest_->uptimeMs() - typed);
}

TEST_F(GnomeTest, UpGivesFullScreenAgain) {
  const long typed = guest_->uptimeMs();
  guest_->sendKey("up");
  ASSERT_TRUE(waitFor(modes::Look{}, std::nullopt, STEP_LIMIT))
      << "not full screen after Up: " << described();
  std::printf("Up shown in %ld ms\n", guest_->uptimeMs() - typed);
}

// Escape ends the program, which printed nothing to the session's journal
// and did not crash.
TEST_F(GnomeTest, EscapeEndsTheProgram) {
  guest_->sendKey("esc");
  ASSERT_TRUE(harness::waitUntil([&] { return guest_->run("pgrep -x shapes-demo").status == 1; },
                                 STEP_LIMIT, milliseconds(1000)))
      << "the program still runs after Escape";
  EXPECT_TRUE(harness::waitUntil([&] { return !seen(); }, STEP_LIMIT, milliseconds(500)))
      << "the scene stays on the screen: " << described();
  EXPECT_EQ(run("journalctl -b -q --no-pager -o cat _COMM=shapes-demo"), "");
  EXPECT_EQ(run("dmesg | grep shapes-demo", 1), "");
}

}  // namespace
