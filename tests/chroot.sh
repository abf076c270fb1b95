# Fresh Debian systems for the tests: the bases kept in a cache folder
# (tarballs of finished minbase systems made by mmdebstrap, made again
# once a week), which autopkgtest-virt-unshare unpacks for the package
# tests, and minbase chroots unpacked from them with commands run in them.
# Every package comes through the package cache that serves the cache
# folder (tests/apt_cache.sh, started by the tests' apt_cache fixture),
# and apt checks each against the release's signed lists. Sourced, not
# run; needs root.
#
# Everything run in a chroot runs in a mount and PID namespace of its own
# (unshare): its /proc, /dev and the folders mounted there are seen by it
# alone and go when it ends, and when it ends, or is killed, so does every
# process it started.

# The Debian archive the systems come from: SHAPES_DEBIAN_MIRROR when set,
# else the one this machine's own apt sources name (apt-get indextargets
# reads them, whatever their format): the first, saying so where they name
# several. Printed without its last slash; says why there is none and
# returns 1.
chroot_mirror() {
  local mirror=${SHAPES_DEBIAN_MIRROR:-}
  if [ -z "$mirror" ]; then
    local archives
    mapfile -t archives < <(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' \
      2>/dev/null | awk '!seen[$0]++')
    [ ${#archives[@]} -gt 0 ] || {
      echo "this machine's apt sources name no Debian archive (Label: Debian);" \
        "set SHAPES_DEBIAN_MIRROR to one" >&2
      return 1
    }
    mirror=${archives[0]}
    [ ${#archives[@]} -eq 1 ] ||
      echo "this machine's apt sources name ${#archives[@]} Debian archives" \
        "(${archives[*]}): the first is taken; SHAPES_DEBIAN_MIRROR names another" >&2
  fi
  echo "${mirror%/}"
}

# How long a base is kept before it is made again, in minutes: a week.
# Between, the systems made from it bring its packages up to date with
# apt (autopkgtest's --apt-upgrade; the newcomer's apt-get update).
chroot_base_minutes=$((7 * 24 * 60))

# Whether the base $1 is still the one to use: younger than a week; says
# why not.
chroot_base_fresh() {
  [ -s "$1" ] || return 1
  [ -n "$(find "$1" -mmin -"$chroot_base_minutes")" ] || {
    echo "the base $1 is older than a week: made again" >&2
    return 1
  }
}

# The package cache that every system and base kept in the cache folder $1
# gets its packages through (tests/apt_cache.sh, its store in
# $1/apt-cacher-ng): its address for apt, printed; says why there is none
# and returns 1.
chroot_proxy() {
  cat "$1/apt-cacher-ng/proxy" 2>/dev/null || {
    echo "no package cache serves $1: tests/apt_cache.sh start $1/apt-cacher-ng" \
      "(the tests' apt_cache fixture) starts one" >&2
    return 1
  }
}

# Prints the base of release $1 (bookworm, trixie, forky, ...) kept in $2,
# for the Debian architecture $3 (this machine's own when not given): a
# tarball of a finished minbase system with apt's lists, made by mmdebstrap
# (the tool table's, cmake/tools.sh's tool) from chroot_mirror's archive
# when it is missing or not fresh (chroot_base_fresh), saying so on standard
# error. Runs that want the same one at once take turns; the first makes
# it, the others use it.
chroot_base() {
  local release=$1 cache=$2 arch=${3:-}
  [ -n "$arch" ] || arch=$(dpkg --print-architecture)
  local name=$release-$arch
  local base="$cache/$name-minbase.tar" mirror builder hooks proxy
  mirror=$(chroot_mirror) && proxy=$(chroot_proxy "$cache") && builder=$(tool mmdebstrap) ||
    return 1
  hooks=$(dirname "$(dirname "$builder")")/share/mmdebstrap/hooks
  [ -d "$hooks/maybe-merged-usr" ] || {
    echo "$builder has no hook maybe-merged-usr in $hooks" >&2
    return 1
  }
  mkdir -p "$cache"
  (
    flock 9
    if ! chroot_base_fresh "$base"; then
      local work
      echo "making the $name base in $cache from $mirror (once a week for every test)" >&2
      work=$(mktemp -d "$cache/make-$name.XXXXXX")
      # The lists stay, and no translations of the packages' descriptions
      # are fetched (no test reads them): a system's first apt-get update
      # then downloads only what changed since, and the InRelease.
      # Testing's Release file is valid for a week after it is made,
      # stable's for ever: apt takes testing from an archive served as it
      # was on a past day only when told not to check that week.
      # mmdebstrap's maybe-merged-usr hook merges /usr as debootstrap does
      # where the release has usr-is-merged, instead of installing usrmerge
      # and Perl (Debian 12). Its packages come through the package cache,
      # named to its apt in the environment, so that the base keeps no trace
      # of it.
      # The builder gets no descriptor of its callers' but the standard
      # three: mmdebstrap hands apt a pipe by its number in a command for
      # sh, and dash reads only 0 to 9 there, so that with enough of them
      # held (a lock of a caller's, this one's) apt failed with "Bad fd
      # number".
      if ! http_proxy=$proxy only_standard_descriptors "$builder" --mode=root --variant=minbase --architectures="$arch" \
        --aptopt='Acquire::Check-Valid-Until "false"' --skip=cleanup/apt/lists \
        --aptopt='Acquire::Languages "none"' --hook-dir="$hooks/maybe-merged-usr" \
        "$release" "$work/base.tar" "$mirror" >"$work/log" 2>&1; then
        tail -n 20 "$work/log" >&2
        rm -rf "$work"
        echo "$builder could not make the $name base" >&2
        exit 1
      fi
      mv "$work/base.tar" "$base"
      rm -rf "$work"
    fi
  ) 9>"$cache/$name.lock" || return 1
  echo "$base"
}

# Runs "$@" with no descriptor open but standard input, output and error:
# what mmdebstrap runs in the systems it makes takes only 0 to 9
# (chroot_base).
only_standard_descriptors() {
  (
    local fd
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      [ "$fd" -le 2 ] || exec {fd}>&-
    done
    exec "$@"
  )
}

# Makes a fresh minbase system of release $1 in the new folder $3 from its
# base in cache $2 (chroot_base), for the Debian architecture $4 (this
# machine's own when not given); another architecture's programs run
# through binfmt_misc (see chroot_binfmt).
chroot_make() {
  local release=$1 cache=$2 root=$3 arch=${4:-} base
  base=$(chroot_base "$release" "$cache" "$arch") || return 1
  mkdir -p "$root"
  "$(tool gnu-tar)" -xpf "$base" --numeric-owner -C "$root" || {
    echo "could not unpack $base into $root" >&2
    return 1
  }
  # apt gets every package through the package cache (chroot_proxy). For
  # testing's Release file, see chroot_base. dpkg does not sync each file
  # it unpacks (--force-unsafe-io): a system that lives for one test needs
  # no file kept through a power cut, and under qemu the syncs took a
  # third of apt's time.
  local proxy
  proxy=$(chroot_proxy "$cache") || return 1
  printf '%s\n' "Acquire::http::Proxy \"$proxy\";" 'Acquire::Check-Valid-Until "false";' \
    'DPkg::Options:: "--force-unsafe-io";' >"$root/etc/apt/apt.conf.d/90shapes-tests"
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

# Folders of this machine's that chroot_run mounts in every chroot, as
# HOST=INSIDE (INSIDE made when missing, neither with a
# newline or HOST with "="); none unless a caller sets it.
chroot_mounts=()

# Runs "$@" as root in the chroot $1, with chroot_mounts mounted. No
# caller's DISPLAY and no standard input reach it.
chroot_run() {
  local root=$1
  shift
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive \
    unshare --mount --pid --fork --kill-child bash -c '
      set -e
      root=$1 mounts=$2
      shift 2
      mount -t proc proc "$root/proc"
      mount --rbind /dev "$root/dev"
      while IFS= read -r pair; do
        [ -n "$pair" ] || continue
        mkdir -p "$root${pair#*=}"
        mount --bind "${pair%%=*}" "$root${pair#*=}"
      done <<<"$mounts"
      exec chroot "$root" "$@"
    ' chroot-run "$root" "$(printf '%s\n' "${chroot_mounts[@]}")" "$@" </dev/null
}

# Removes the chroot $1 made by chroot_make. Nothing is mounted in it
# outside a chroot_run, so only its files go.
chroot_remove() {
  [ -n "$1" ] && [ -d "$1" ] && rm -rf --one-file-system "$1"
}

# Runs "$@" in the chroot $1 as chroot_run does and prints its output,
# standard error included; on failure shows the end of it on standard
# error and returns 1.
chroot_check() {
  local root=$1 output
  shift
  if ! output=$(chroot_run "$root" "$@" 2>&1); then
    echo "$output" | tail -n 60 >&2
    echo "in the chroot $root: $* failed" >&2
    return 1
  fi
  echo "$output"
}
