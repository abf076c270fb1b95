# Shared by the scripts: the system packages each kind of work needs, and
# installing those that are missing. Sourced, not run.

# Compiler, CMake, OpenGL, GLU and GLUT: enough to build and run the program.
BUILD_PACKAGES=(g++ cmake make libgl-dev libgl1-mesa-dri libglu1-mesa-dev freeglut3-dev
                libxi-dev libxxf86vm-dev x11-utils)
# A virtual desktop: X server, window manager, and the libraries the
# harness drives them with.
DESKTOP_PACKAGES=(xvfb openbox libx11-dev libxtst-dev libxdamage-dev libpng-dev)
# The tests on top of those.
TEST_PACKAGES=(libgtest-dev valgrind)
# The desktops the desktops tests run the program under (desktop/managers.cpp
# says how each starts): window managers, a session bus for those that want
# one, MATE's settings schemas without which marco aborts, KDE's Breeze
# decorations without which kwin draws none, and Wayland compositors with
# Xwayland.
DESKTOPS_PACKAGES=(xfwm4 fluxbox icewm awesome metacity marco mate-settings-daemon-common mutter
                   kwin-x11 kwin-style-breeze i3-wm twm weston xwayland dbus-daemon)
# The Windows program: MinGW-w64 to cross-build it, Wine to run it.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine64)
# Packing the program: CPack's Debian generator computes the dependencies
# with dpkg-shlibdeps and tells binaries apart with file.
PACKAGE_PACKAGES=(dpkg-dev file)
# The second compiler the tests are built with.
CLANG_PACKAGES=(clang)
# The web page: Emscripten, which brings Node.js with it where none is
# installed.
WEB_PACKAGES=(emscripten)
# The browser tests on top of that: Debian's Chromium, driven from npm's
# puppeteer-core.
WEB_TEST_PACKAGES=(chromium)

# Installs whichever of the named Debian packages are not installed yet;
# does nothing when all are.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v apt-get >/dev/null; then
    echo "missing packages: ${missing[*]}; install them with your system's package manager" >&2
    return 1
  fi
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "installing: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" </dev/null >/dev/null
}

# Whether an X display can be opened.
display_reachable() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

# Builds the web page with Emscripten into $2, configuring in $1; further
# arguments go to CMake.
build_web_page() {
  local build=$1 page=$2
  shift 2
  # Emscripten's compiler finds its JavaScript modules where Debian keeps
  # them, also when the node on the PATH is not Debian's.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  local toolchain
  toolchain="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake"
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DSHAPES_WEB_OUTPUT="$page" "$@" >/dev/null
  cmake --build "$build" --parallel >/dev/null
}

# Installs the browser tests' npm packages as package-lock.json names them,
# unless they already are. npm comes with Node.js; with Debian's Node.js it
# is a package of its own.
ensure_web_test_modules() {
  command -v npm >/dev/null || ensure_packages npm
  local web="$root/web"
  [ "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ] && return 0
  echo "installing the browser tests' npm packages" >&2
  npm ci --prefix "$web" --no-audit --no-fund --loglevel=error >/dev/null
}
