// What this build and this machine give the test programs: the paths of
// programs and files in the build and source trees, the outside tools
// found, and the counts of this machine's processors that a test claims.
// Each test program defines those it uses in a source the build writes for
// it (shapes_build_values, tests/registration.cmake), so that its own
// sources name no folder of the clone and a compiler cache serves them to
// any clone, wherever it is.
#ifndef SHAPES_TESTS_SUPPORT_BUILD_VALUES_H
#define SHAPES_TESTS_SUPPORT_BUILD_VALUES_H

// The built program.
extern const char* const DEMO_PROGRAM;
// The built program without sanitizers, for valgrind.
extern const char* const DEMO_PROGRAM_UNSANITIZED;

// shapes-snapshot, which saves a screenshot of a program's first settled
// full-screen frame.
extern const char* const SNAPSHOT_PROGRAM;
// shapes-hold-desktop, which holds a virtual desktop open.
extern const char* const HOLD_DESKTOP_PROGRAM;
// shapes-scene-check, the scene check of a PNG file.
extern const char* const SCENE_CHECK_PROGRAM;
// shapes-icon-check, the icon check of a PNG file.
extern const char* const ICON_CHECK_PROGRAM;

// docs/kiosk.md, whose commands make the kiosk.
extern const char* const KIOSK_GUIDE;
// tests/valgrind.supp, what valgrind is not to report.
extern const char* const VALGRIND_SUPPRESSIONS;

// The Windows program that scripts/windows built.
extern const char* const WINDOWS_PROGRAM;
// The same linked as a GUI program (-mwindows): what the console checks
// must tell apart from it.
extern const char* const WINDOWS_GUI_VARIANT;
// Wine.
extern const char* const WINE_PROGRAM;
// Wine's wineserver, which ends a prefix's processes.
extern const char* const WINESERVER_PROGRAM;
// MinGW-w64's objdump, which reads a PE file's headers.
extern const char* const MINGW_OBJDUMP;
// The Wine prefix of this test run (the windows_wine_prefix fixture's).
extern const char* const WINE_PREFIX;
// The batch file that runs a command and writes its exit status as
// Windows gives it (tests/wine_exit_status.cmd).
extern const char* const WINE_EXIT_STATUS_SCRIPT;
// The library that, preloaded, holds every process's exit back
// (tests/support/slow_exit.cpp).
extern const char* const SLOW_EXIT_LIBRARY;

// qemu-user for arm64.
extern const char* const QEMU_AARCH64;
// qemu-user for armhf.
extern const char* const QEMU_ARM;
// The arm64 program that scripts/package --arch arm64 built.
extern const char* const ARM64_PROGRAM;
// The armhf program that scripts/package --arch armhf built.
extern const char* const ARMHF_PROGRAM;

// qemu-system-x86_64, which boots the guests.
extern const char* const QEMU_SYSTEM;
// The folder where guest/image links each booted row's guest, ROW/.
extern const char* const GUESTS_FOLDER;
// The processors the kiosk's booted test claims, which its guest is given.
extern const int KIOSK_PROCESSORS;
// The processors GNOME's booted test claims, which its guest is given.
extern const int GNOME_PROCESSORS;

#endif
