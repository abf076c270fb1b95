# Fresh Debian systems for the tests, made with debootstrap: a minbase
# chroot of a release, unpacked from a base tarball kept in a cache folder
# (made once per release), and commands run in it. Sourced, not run; needs
# root.
#
# Everything run in a chroot runs in a mount and PID namespace of its own
# (unshare): its /proc, /dev and the apt cache mounted there are seen by it
# alone and go when it ends, and when it ends, or is killed, so does every
# process it started.

# debootstrap's arguments after the target: Debian's archive, and the
# script of unstable (sid), which every release since Debian 8 shares. Named,
# it lets a debootstrap older than the release make it: Debian 12's, which
# has no script by forky's name, makes Debian's testing.
debootstrap_source=(http://deb.debian.org/debian sid)

# Prints the base tarball of release $1 (bookworm, trixie, forky, ...) kept
# in $2, for the Debian architecture $3 (this machine's own when not
# given), making it first when it is not there (and saying so on standard
# error). Runs that want the same one at once take turns; the first makes
# it, the others use it.
chroot_base() {
  local release=$1 cache=$2 arch=${3:-}
  local name=$release
  [ -z "$arch" ] || [ "$arch" = "$(dpkg --print-architecture)" ] || name="$release-$arch"
  local tarball="$cache/$name-minbase.tgz"
  mkdir -p "$cache"
  (
    flock 9
    if [ ! -s "$tarball" ]; then
      local work
      echo "making the $name base in $cache (once for every test that uses it)" >&2
      work=$(mktemp -d "$cache/make-$name.XXXXXX")
      if ! unshare --mount debootstrap ${arch:+--arch="$arch"} --variant=minbase \
        --make-tarball="$tarball.part" "$release" "$work/root" "${debootstrap_source[@]}" \
        >"$work/log" 2>&1; then
        tail -n 20 "$work/log" >&2
        rm -rf "$work" "$tarball.part"
        echo "debootstrap could not make the $name base" >&2
        exit 1
      fi
      mv "$tarball.part" "$tarball"
      rm -rf "$work"
    fi
  ) 9>"$cache/$name.lock" || return 1
  echo "$tarball"
}

# Unpacks the base tarball $2 of release $1 into the new folder $3 with
# debootstrap, for the Debian architecture $4 (this machine's when empty):
# its second stage installs the base packages there.
chroot_unpack() {
  local release=$1 tarball=$2 root=$3 arch=$4 log
  mkdir -p "$root"
  if ! log=$(unshare --mount debootstrap ${arch:+--arch="$arch"} --variant=minbase \
    --unpack-tarball="$tarball" "$release" "$root" "${debootstrap_source[@]}" 2>&1); then
    echo "$log" | tail -n 20 >&2
    echo "debootstrap could not unpack the $release base into $root" >&2
    return 1
  fi
}

# Prints the tree tarball of release $1 for the foreign architecture $3,
# kept in $2: a system unpacked from its base tarball once, since there
# debootstrap's second stage runs emulated (about 2 minutes, against 30 s
# natively), and kept as it came out. Made once, as the base tarball is.
chroot_tree() {
  local release=$1 cache=$2 arch=$3
  local tree="$cache/$release-$arch-minbase-tree.tgz" tarball
  tarball=$(chroot_base "$release" "$cache" "$arch") || return 1
  (
    flock 9
    if [ ! -s "$tree" ]; then
      local work
      work=$(mktemp -d "$cache/make-$release-$arch-tree.XXXXXX")
      if ! chroot_unpack "$release" "$tarball" "$work/root" "$arch" ||
        ! tar -czpf "$tree.part" --numeric-owner -C "$work/root" .; then
        rm -rf --one-file-system "$work" "$tree.part"
        echo "could not make the $release $arch tree" >&2
        exit 1
      fi
      mv "$tree.part" "$tree"
      rm -rf --one-file-system "$work"
    fi
  ) 9>"$cache/$release-$arch-tree.lock" || return 1
  echo "$tree"
}

# Makes a fresh minbase system of release $1 in the new folder $3 from the
# base tarball in cache $2, for the Debian architecture $4 (this machine's
# own when not given). Another architecture's system comes from its tree
# tarball (chroot_tree), and its programs run through binfmt_misc (see
# chroot_binfmt).
chroot_make() {
  local release=$1 cache=$2 root=$3 arch=${4:-} tarball tree
  if [ -z "$arch" ] || [ "$arch" = "$(dpkg --print-architecture)" ]; then
    tarball=$(chroot_base "$release" "$cache") || return 1
    chroot_unpack "$release" "$tarball" "$root" "" || return 1
  else
    tree=$(chroot_tree "$release" "$cache" "$arch") || return 1
    mkdir -p "$root"
    tar -xzpf "$tree" --numeric-owner -C "$root" || {
      echo "could not unpack $tree into $root" >&2
      return 1
    }
  fi
  # apt's downloads go to a folder of this machine's, mounted in; its own
  # user there could not write to it. Testing's Release file is valid for a
  # week after it is made, stable's for ever: apt takes testing from an
  # archive served as it was on a past day (this project's machines' is)
  # only when told not to check that week.
  printf '%s\n' 'APT::Sandbox::User "root";' 'Acquire::Check-Valid-Until "false";' \
    >"$root/etc/apt/apt.conf.d/90shapes-tests"
}

# Makes sure that the programs of the Debian architecture $1 run here
# through qemu-user-static and binfmt_misc, as a chroot of it needs:
# mounts binfmt_misc where it is not, and enables qemu's entry for the
# architecture's processor. Its F flag (fix binary) has the kernel open
# qemu once, here, so that it need not be in the chroot. Says in one line
# why it cannot, and returns 1.
chroot_binfmt() {
  local arch=$1 cpu dir=/proc/sys/fs/binfmt_misc
  cpu=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_CPU 2>/dev/null) || {
    echo "binfmt_misc: dpkg-architecture does not know $arch" >&2
    return 1
  }
  if [ ! -e "$dir/status" ] && ! mount -t binfmt_misc binfmt_misc "$dir" 2>/dev/null; then
    echo "binfmt_misc cannot be used: it is not mounted at $dir and mounting it failed" >&2
    return 1
  fi
  local entry="$dir/qemu-$cpu"
  # Registered from qemu-user-static's entry when missing; an entry that
  # is there but disabled, update-binfmts leaves as it is.
  [ -e "$entry" ] || update-binfmts --enable "qemu-$cpu" >/dev/null 2>&1 || true
  [ "$(head -n 1 "$entry" 2>/dev/null)" = enabled ] || echo 1 >"$entry" 2>/dev/null || true
  if [ "$(head -n 1 "$entry" 2>/dev/null)" != enabled ] || ! grep -q '^flags: .*F' "$entry"; then
    echo "binfmt_misc cannot be used: no enabled qemu-$cpu entry with the F flag in $dir" \
      "(install qemu-user-static and binfmt-support)" >&2
    return 1
  fi
}

# Runs "$@" as root in the chroot $1, with apt's downloads kept in the
# folder $2 (made if missing), so a second run fetches nothing again. No
# caller's DISPLAY and no standard input reach it.
chroot_run() {
  local root=$1 archives=$2
  shift 2
  mkdir -p "$archives/partial"
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive \
    unshare --mount --pid --fork --kill-child bash -c '
      set -e
      root=$1 archives=$2
      shift 2
      mount -t proc proc "$root/proc"
      mount --rbind /dev "$root/dev"
      mount --bind "$archives" "$root/var/cache/apt/archives"
      exec chroot "$root" "$@"
    ' chroot-run "$root" "$archives" "$@" </dev/null
}

# Removes the chroot $1 made by chroot_make. Nothing is mounted in it
# outside a chroot_run, so only its files go.
chroot_remove() {
  [ -n "$1" ] && [ -d "$1" ] && rm -rf --one-file-system "$1"
}

# Copies the source tree $1 as version control sees it (tracked files, and
# new ones not ignored) into the new folder $2: no build trees, no npm
# modules.
copy_source_tree() {
  mkdir -p "$2"
  git -C "$1" ls-files -z --cached --others --exclude-standard |
    (cd "$1" && xargs -0 cp --parents -t "$2")
}

# Runs "$@" in the chroot $1 as chroot_run does (apt's downloads in $2) and
# prints its output, standard error included; on failure shows the end of
# it on standard error and returns 1.
chroot_check() {
  local root=$1 archives=$2 output
  shift 2
  if ! output=$(chroot_run "$root" "$archives" "$@" 2>&1); then
    echo "$output" | tail -n 60 >&2
    echo "in the chroot $root: $* failed" >&2
    return 1
  fi
  echo "$output"
}
