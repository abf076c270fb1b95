# Shared by the scripts: the system packages each kind of work needs, and
# installing those that are missing. In the lists below, "tool:NAME" is
# the Debian package of the tool NAME, as its row of cmake/tools.json
# names it. Sourced, not run, once $root is set;
# the scripts then work from the project's root, where CMake finds its
# presets.
cd "$root"
# The tool table's functions (tool, tool_packages).
. "$root/cmake/tools.sh"
# A compiler cache that compiles the builds (use_compiler_cache, CI's)
# writes the paths under this tree as relative ones before it looks a
# compile up, so that every clone of the project, wherever it is, finds what
# another compiled.
export CCACHE_BASEDIR=$root

# OpenGL, GLU, GLUT and Xlib: the libraries the program is built against
# and renders with.
BUILD_LIBRARIES=(libgl-dev libgl1-mesa-dri libglu1-mesa-dev freeglut3-dev libx11-dev libxi-dev
                 libxxf86vm-dev)
# Compiler, CMake and those libraries: enough to build and run the program.
BUILD_PACKAGES=(g++ cmake make "${BUILD_LIBRARIES[@]}" x11-utils)
# A virtual desktop: X server, window manager, and the libraries the
# harness drives them with.
HARNESS_LIBRARIES=(libx11-dev libxtst-dev libxdamage-dev libpng-dev)
HARNESS_PACKAGES=(xvfb openbox "${HARNESS_LIBRARIES[@]}")
# The tests on top of those, what reads a run's report
# (scripts/ctest_report.py: scripts/test-times, the newcomer tests'
# verdict), and Ninja, which the tests' builds use: it builds the targets
# it is given at once, where make builds one after the other.
TEST_PACKAGES=(libgtest-dev valgrind tool:python3 ninja-build)
# The desktops the desktops tests run the program under (harness/window_managers.cpp
# says how each starts): window managers, a session bus for those that want
# one, MATE's settings schemas without which marco aborts, KDE's Breeze
# decorations without which kwin draws none, Wayland compositors with
# Xwayland, xhost, with which sway and cage admit the harness to their
# Xwayland, and systemd-analyze, which checks the kiosk's unit.
DESKTOPS_PACKAGES=(xfwm4 fluxbox icewm awesome metacity marco mate-settings-daemon-common mutter
                   kwin-x11 kwin-style-breeze i3-wm twm weston xwayland dbus-daemon
                   kwin-wayland sway cage x11-xserver-utils tool:systemd-analyze)
# Debian 13's Wayland compositors, whose desktops cases the newcomer label
# runs on its Debian 13 system (the Debian13 table of
# tests/desktops_test.cpp, which the configure gives these names)
# and which scripts/desktops surveys there: each DESKTOP:PACKAGE, the
# harness's name and the package whose version names its survey row.
DEBIAN13_DESKTOPS=(labwc:labwc mutter-wayland:mutter kwin-wayland:kwin-wayland sway:sway)
# Their packages, with wlr-randr to size labwc's output, xhost, with which
# they admit the harness to their Xwayland, Xwayland and a session bus.
DEBIAN13_DESKTOPS_PACKAGES=("${DEBIAN13_DESKTOPS[@]#*:}" wlr-randr x11-xserver-utils xwayland
                            dbus-daemon)
# The X servers the servers tests run the program on besides Xvfb
# (harness/x_servers.cpp says how each starts): Xorg with the dummy video
# driver, TigerVNC's X server, Xephyr; and glxinfo, which tells the
# renderer each gives.
SERVERS_PACKAGES=(xserver-xorg-core xserver-xorg-video-dummy tigervnc-standalone-server
                  xserver-xephyr mesa-utils)
# The icons' renderer: librsvg's rsvg-convert renders the PNGs from the
# picture (icon/icon.cmake).
ICON_PACKAGES=(tool:rsvg-convert)
# The Windows program: MinGW-w64 to cross-build it, the icons' renderer and
# icoutils' icotool to pack its icon, Info-ZIP's zip to pack it
# (packaging/normalise.cmake).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix "${ICON_PACKAGES[@]}" tool:icotool tool:info-zip)
# The windows tests on top of that: Wine runs the program, and icoutils
# (above) reads its resources back.
WINDOWS_TEST_PACKAGES=(tool:wine64)
# Packing the program: CPack's Debian generator computes the dependencies
# with dpkg-shlibdeps and tells binaries apart with file; the icons'
# renderer makes the hicolor theme's PNGs.
PACKAGE_PACKAGES=(tool:dpkg-shlibdeps file "${ICON_PACKAGES[@]}")
# The package tests on top of those: lintian judges the Debian package,
# mmdebstrap makes the clean Debian systems it is installed on, which get
# their packages through apt-cacher-ng (tests/apt_cache.sh), autopkgtest
# runs the package's tests there (autopkgtest-virt-unshare, which maps
# subordinate ids with uidmap's newuidmap), and git
# tells the source tree's files from build and npm trees;
# desktop-file-validate and appstreamcli judge the desktop entry and the
# metainfo; gio and gtk-launch start the program from its entry as a menu
# does (the chroots install gio for their test of it).
PACKAGE_TEST_PACKAGES=(tool:lintian tool:mmdebstrap apt-cacher-ng autopkgtest uidmap tool:git
  tool:desktop-file-validate tool:appstreamcli libglib2.0-bin libgtk-3-bin)
# The newcomer tests: mmdebstrap makes a Debian 12, 13 and testing to
# follow the README on, whose packages come through apt-cacher-ng, and git
# hands the commit under test to each (TEST_PACKAGES' python3 reads the
# reports of the tests run there).
NEWCOMER_PACKAGES=(tool:mmdebstrap apt-cacher-ng tool:git)
# The reproducible tests, which build each output twice, the second time on
# a faked clock (faketime), clone the source with git and show with
# diffoscope how two outputs differ, and unpack a zip with unzip; the
# builds need the arrays of the outputs (tests/labels.json).
REPRODUCIBLE_PACKAGES=(tool:faketime tool:diffoscope tool:git tool:unzip)
# The program cross-built for another Debian architecture (scripts/package
# --arch ARCH; arm/ has the toolchain files): Debian's cross compiler, the
# program's libraries of that architecture beside this machine's own
# (multiarch, which ensure_packages sets up), and qemu-user-static to run
# what it builds, also through binfmt_misc (qemu-user's own binfmt
# package conflicts with qemu-user-static; qemu-user-static serves both).
CROSS_RUN_PACKAGES=(tool:qemu-aarch64 tool:qemu-arm binfmt-support)
ARM64_PACKAGES=(g++-aarch64-linux-gnu "${CROSS_RUN_PACKAGES[@]}" "${BUILD_LIBRARIES[@]/%/:arm64}")
ARMHF_PACKAGES=(g++-arm-linux-gnueabihf "${CROSS_RUN_PACKAGES[@]}" "${BUILD_LIBRARIES[@]/%/:armhf}")
# The arm tests on top of those and the package tests' (lintian,
# mmdebstrap): the harness's libraries of each ARM architecture, for its
# commands run on a fresh ARM Debian, and arch-test, with which mmdebstrap
# makes sure this machine runs that architecture's programs.
ARM_TEST_PACKAGES=("${HARNESS_LIBRARIES[@]/%/:arm64}" "${HARNESS_LIBRARIES[@]/%/:armhf}" arch-test)
# The booted guests (guest/): mmdebstrap makes each, e2fsprogs its disk,
# and QEMU boots it, in software emulation, with a virtio GPU.
BOOTED_PACKAGES=(tool:mmdebstrap e2fsprogs tool:qemu-system-x86_64)
# The second compiler the tests are built with.
CLANG_PACKAGES=(clang)
# The web page: Emscripten, which brings Node.js with it where none is
# installed, CMake with make to drive it (Emscripten brings neither), and
# the icons' renderer for the manifest's icons.
WEB_PACKAGES=(tool:emcc cmake make "${ICON_PACKAGES[@]}")
# The browser tests on top of that: Debian's Chromium, driven from npm's
# puppeteer-core.
WEB_TEST_PACKAGES=(tool:chromium)
# The same tests in the other two engines, each on a virtual desktop
# (HARNESS_PACKAGES, and xprop from x11-utils): Firefox ESR, also driven by
# puppeteer-core, and WebKitGTK's MiniBrowser with its WebDriver, whose
# screenshots ImageMagick cuts to the canvas.
WEB_ENGINES_PACKAGES=(tool:firefox tool:WebKitWebDriver tool:imagemagick)

# The test labels, from their table, tests/labels.json, as CMake reads it
# (tests/registration.cmake run as a script; CMake comes with
# BUILD_PACKAGES): a line "LABEL DOOR ARRAY..." for each, DOOR being
# "program" or "shipped" and the ARRAYs the package arrays above that its
# tests need on top of BUILD_PACKAGES, HARNESS_PACKAGES and TEST_PACKAGES,
# which every test run installs. Says why and returns 1 where the table
# cannot be read.
label_table() {
  local said
  if ! said=$(cmake -P "$root/tests/registration.cmake" 2>&1); then
    echo "tests/labels.json cannot be read: $said" >&2
    return 1
  fi
  echo "$said"
}

# The labels a ctest command line selects (-L and -LE, as regular
# expressions, as ctest takes them), one per line; every label when it
# names none.
selected_labels() {
  local include="" exclude="" table label rest
  while [ $# -gt 0 ]; do
    case "$1" in
      -L | --label-regex) include=$2; shift ;;
      -LE | --label-exclude) exclude=$2; shift ;;
    esac
    shift
  done
  table=$(label_table) || return 1
  while read -r label rest; do
    [ -n "$include" ] && ! [[ $label =~ $include ]] && continue
    [ -n "$exclude" ] && [[ $label =~ $exclude ]] && continue
    echo "$label"
  done <<<"$table" | sort
}

# The packages the named labels need, as words.
label_packages() {
  local table label door arrays array
  table=$(label_table) || return 1
  while read -r label door arrays; do
    [[ " $* " == *" $label "* ]] || continue
    for array in $arrays; do
      local -n list=$array
      echo "${list[@]}"
    done
  done <<<"$table"
}

# Configures the build of the CMake preset $1 (CMakePresets.json) quietly;
# further arguments go to CMake, -B DIR among them for another folder.
configure() {
  local preset=$1
  shift
  if ! cmake --list-presets >/dev/null 2>&1; then
    echo "$(cmake --version | head -n 1) cannot read CMakePresets.json; the project needs" \
      "CMake 3.25 or newer" >&2
    return 1
  fi
  cmake --preset "$preset" "$@" >/dev/null
}

# Installs whichever of the named Debian packages are not installed yet
# ("tool:NAME" the tool's, which the table, read by cmake, names: cmake is
# installed first where it is missing); does nothing when all are.
ensure_packages() {
  local packages=() tools=() missing=() p
  for p in "$@"; do
    case $p in
      tool:*) tools+=("${p#tool:}") ;;
      *) packages+=("$p") ;;
    esac
  done
  if [ ${#tools[@]} -gt 0 ]; then
    command -v cmake >/dev/null || ensure_packages cmake || return 1
    p=$(tool_packages "${tools[@]}") || return 1
    mapfile -t -O ${#packages[@]} packages <<<"$p"
  fi
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v apt-get >/dev/null; then
    echo "missing packages: ${missing[*]}; install them with your system's package manager" >&2
    return 1
  fi
  local sudo=() arch
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # Packages of another architecture (NAME:ARCH) need it added to dpkg's.
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/.*:\(.*\)/\1/p' | sort -u); do
    [ "$arch" = "$(dpkg --print-architecture)" ] ||
      dpkg --print-foreign-architectures | grep -Fxq "$arch" ||
      "${sudo[@]}" dpkg --add-architecture "$arch"
  done
  echo "installing: ${missing[*]}" >&2
  apt_update
  # Another install running on this machine (a second clone's tests) holds
  # dpkg's lock: apt waits for it instead of failing at once. apt hands
  # dpkg a terminal of its own and prints what dpkg says on its standard
  # output (its lines ended as a terminal's, CR LF), a failure's reason too:
  # kept, and its end shown on failure.
  local said status=0
  said=$(DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get \
    -o DPkg::Lock::Timeout="$APT_LOCK_TIMEOUT" \
    install -y -qq --no-install-recommends "${missing[@]}" </dev/null) || status=$?
  [ $status -eq 0 ] || tr -d '\r' <<<"$said" | tail -n 20 >&2
  return $status
}

# How long, in seconds, an install waits for another's lock: another
# install on this machine (a second clone's tests) may hold it.
APT_LOCK_TIMEOUT=900

# apt-get update, through sudo when not root. It takes the lock of apt's
# lists folder (Dir::State::Lists, /var/lib/apt/lists/lock), which apt
# does not wait for (DPkg::Lock::Timeout is for dpkg's locks, which an
# update does not take): while another update holds it, apt-get ends at
# once with "Could not get lock", and is run again each second until
# APT_LOCK_TIMEOUT has passed, saying so once. Any other failure ends it.
apt_update() {
  local sudo=() said status told="" deadline=$((SECONDS + APT_LOCK_TIMEOUT))
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  while :; do
    status=0
    # (In the C locale, whose words the lock's message is in.)
    said=$("${sudo[@]}" env LC_ALL=C apt-get update -qq 2>&1) || status=$?
    if [ $status -eq 0 ] || ! grep -q '^E: Could not get lock ' <<<"$said" ||
      [ $SECONDS -ge $deadline ]; then
      break
    fi
    [ -n "$told" ] || echo "apt-get update: $(head -n 1 <<<"$said" | sed 's/^E: //');" \
      "trying again each second for up to $APT_LOCK_TIMEOUT s" >&2
    told=1
    sleep 1
  done
  [ -z "$said" ] || echo "$said" >&2
  return $status
}

# The folder of this machine's that keeps what one run made for the next,
# whatever the clone (the clean systems' bases and downloads, the
# compilers' cache): SHAPES_CACHE_DIR when set, the system's cache folder
# for root, the user's otherwise. Printed, made when missing; where it
# cannot be made, says why in one line and returns 1.
machine_cache() {
  local dir=${SHAPES_CACHE_DIR:-} from=SHAPES_CACHE_DIR said
  if [ -z "$dir" ]; then
    if [ "$(id -u)" -eq 0 ]; then dir=/var/cache/shapes-demo from="root's"; else
      dir=${XDG_CACHE_HOME:-$HOME/.cache}/shapes-demo from="the user's"
    fi
  fi
  if ! said=$(mkdir -p "$dir" 2>&1); then
    echo "cannot make the machine's cache folder $dir ($from): ${said#mkdir: }" >&2
    return 1
  fi
  echo "$dir"
}

# Where the package, arm and newcomer tests keep the clean systems' bases
# and apt's downloads (tests/chroot.sh), as machine_cache gives it;
# tests/CMakeLists.txt asks it here for its default.
chroot_cache() {
  local cache
  cache=$(machine_cache) || return 1
  echo "$cache/chroots"
}

# The folder of machine_cache's where the booted tests keep their guests
# (guest/image), printed; returns 1 where machine_cache does.
guest_cache() {
  local cache
  cache=$(machine_cache) || return 1
  echo "$cache/guests"
}

# From here on, the builds of folders that CMake configures for the first
# time compile through ccache (CMake takes the compilers' launcher from the
# environment), which keeps what it compiled in machine_cache's ccache/ for
# every later run and clone. Without a ccache that says what it is
# (cmake/tools.cmake), the builds compile without a cache, and it says why.
use_compiler_cache() {
  local cache ccache
  cache=$(machine_cache) || return 1
  if ! ccache=$(tool ccache); then
    echo "compiling without a compiler cache" >&2
    return 0
  fi
  CCACHE_DIR="$cache/ccache"
  CMAKE_C_COMPILER_LAUNCHER=$ccache
  CMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_C_COMPILER_LAUNCHER
  export CCACHE_DIR CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
}

# The one time that every build of a published output stamps on what it
# makes, so that one commit gives the same bytes whoever builds it,
# wherever, whenever (docs/packaging.md): SOURCE_DATE_EPOCH, exported as
# packaging/release.cmake gives it.
reproducible_build() {
  SOURCE_DATE_EPOCH=$(cmake -P "$root/packaging/release.cmake")
  export SOURCE_DATE_EPOCH
}

# Whether an X display can be opened.
display_reachable() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

# Puts standard input into the document $1 between its lines
# "<!-- $2:begin -->" and "<!-- $2:end -->", in place of what was there, so
# that a command writes what it measured where the guide shows it. A
# document without exactly one such pair, in that order, is left as it is,
# with one line saying so, and the call returns 1.
write_between_markers() {
  local doc=$1 name=$2 text new
  text=$(cat)
  new=$(mktemp)
  if TEXT="$text" awk -v begin="<!-- $name:begin -->" -v end="<!-- $name:end -->" '
      $0 == begin { begins++; if (!ends) ordered = 1; print; print ENVIRON["TEXT"]; skip = 1; next }
      $0 == end { ends++; skip = 0 }
      !skip
      END { exit !(begins == 1 && ends == 1 && ordered) }' "$doc" >"$new"; then
    cp "$new" "$doc"
    rm -f "$new"
  else
    rm -f "$new"
    echo "$doc has no single pair of \"$name\" markers, begin before end; it is unchanged" >&2
    return 1
  fi
}

# The rows of the surveys (scripts/desktops) in the folder $1, each named
# after it as ID=DESKTOP: survey ID's row ID.row, what it said ID.err and
# its exit status ID.status. Prints the rows in that order, and what each
# said on stderr. A survey whose status is missing or not 0, or that left
# other than one row, fails: each is named, with what it said, and the
# call returns 1.
survey_rows() {
  local dir=$1 survey id desktop status count failed=()
  shift
  for survey in "$@"; do
    id=${survey%%=*} desktop=${survey#*=}
    status=$(cat "$dir/$id.status" 2>/dev/null) || status=none
    count=$(grep -c '^| ' "$dir/$id.row" 2>/dev/null) || count=${count:-no}
    if [ "$status" = 0 ] && [ "$count" = 1 ]; then
      cat "$dir/$id.err" >&2 2>/dev/null || true
      grep '^| ' "$dir/$id.row"
    else
      failed+=("$desktop")
      echo "survey of $desktop failed (status $status, $count rows): $(cat "$dir/$id.err" \
        2>/dev/null)" >&2
    fi
  done
  [ ${#failed[@]} -eq 0 ] && return 0
  echo "${#failed[@]} of $# surveys failed (${failed[*]})" >&2
  return 1
}

# Builds the web page with Emscripten (the web preset) into $2, configuring
# in $1; further arguments go to CMake.
build_web_page() {
  local build=$1 page=$2
  shift 2
  # Emscripten's compiler finds its JavaScript modules where Debian keeps
  # them, also when the node on the PATH is not Debian's.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  emcmake cmake --preset web -B "$build" -DSHAPES_WEB_OUTPUT="$page" "$@" >/dev/null
  cmake --build "$build" --parallel >/dev/null
}

# Installs the browser tests' npm packages as package-lock.json names them,
# unless they already are. npm comes with Node.js; with Debian's Node.js it
# is a package of its own.
ensure_web_test_modules() {
  command -v npm >/dev/null || ensure_packages npm
  local web="$root/web"
  # The lock file's hash, kept beside the packages installed from it: a
  # time would be fooled by a lock rewritten after the install.
  local stamp="$web/node_modules/.installed-from.sha256"
  (cd "$web" && sha256sum --check --status "$stamp" 2>/dev/null) && return 0
  echo "installing the browser tests' npm packages" >&2
  # Without peer dependencies, which the lock file leaves out: npm 9
  # (Debian 12's) would want Lighthouse's optional peer proxy-agent in it
  # and refuse it; npm 11 installs the same tree either way.
  npm ci --prefix "$web" --no-audit --no-fund --loglevel=error --legacy-peer-deps >/dev/null
  (cd "$web" && sha256sum package-lock.json >"$stamp")
}
