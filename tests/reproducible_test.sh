#!/usr/bin/env bash
# One published output built twice from one commit, as two builders far
# apart would build it:
#   reproducible_test.sh [--from-source-package] SOURCE NAME COMMAND OUTPUT...
# SOURCE's HEAD is cloned in full; the second builder's tree, in a folder of
# another name, is a shallow clone (depth 1) or, with --from-source-package,
# the full clone's source package (scripts/package --source) unpacked, with
# no git. COMMAND (run by bash in each tree) builds the output: the first
# time on the real clock with umask 022, TZ=UTC and LANG=C.UTF-8; the second
# with the clock 400 days ahead (faketime) and umask 002, TZ=Asia/Tokyo and
# LANG=C. Neither has SOURCE_DATE_EPOCH set. OUTPUT... are the files it
# leaves, as globs relative to the tree.
# Two checks: each output is the same bytes in both trees (where not,
# diffoscope says how they differ), and no file in it, unpacked, holds the
# path of either tree (strings). Where the builds compile through ccache
# (CI's), the first may take what earlier builds compiled, but the second
# compiles everything itself and only writes the cache (recache), so that
# the two outputs are never one compile twice; its log of ccache's counts
# shows it, and a build with no log fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check.sh"

second_tree=clone
if [ "$1" = --from-source-package ]; then
  second_tree="source-package"
  shift
fi
source=$1 name=$2 command=$3
shift 3
# The tools it runs, as the configure found them (cmake/tools.cmake).
git=$(tool git)
faketime=$(tool faketime)
diffoscope=$(tool diffoscope)
strings=$(tool strings)
tar=$(tool gnu-tar)
gzip=$(tool gzip)
unzip=$(tool unzip)

work=$(mktemp -d "${TMPDIR:-/tmp}/shapes-reproducible-$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
commit=$("$git" -C "$source" rev-parse HEAD)
echo "building $name twice from $commit (the HEAD of $source; uncommitted changes are not built)"
first="$work/first/shapes-demo"
second="$work/second-build.d/src"
"$git" clone -q --no-local "$source" "$first"
[ "$("$git" -C "$first" rev-parse HEAD)" = "$commit" ] || fail "$first is not at $commit"
if [ $second_tree = clone ]; then
  "$git" clone -q --depth 1 "file://$source" "$second"
  [ "$("$git" -C "$second" rev-parse HEAD)" = "$commit" ] || fail "$second is not at $commit"
else
  # As its publisher makes it, beside the checkout; its build folder goes.
  (cd "$first" && env -u SOURCE_DATE_EPOCH scripts/package --source "$work/source") \
    >"$work/source.log" 2>&1 || { cat "$work/source.log" >&2; fail "no source package of $first"; }
  tarballs=("$work"/source/packages/*-Source.tar.gz)
  mkdir -p "$second"
  "$tar" -xzf "${tarballs[0]}" -C "$second" --strip-components=1
  rm -rf "$work/source"
  [ ! -e "$second/.git" ] || fail "the source package holds .git"
  echo "the second tree is $(basename "${tarballs[0]}"), unpacked"
fi

# The compilers' launcher, which CMake takes from the environment: ccache,
# whose logs of counts show what each build compiled, or none.
launcher=${CMAKE_CXX_COMPILER_LAUNCHER:-${CMAKE_C_COMPILER_LAUNCHER:-}}
case "$(basename "${launcher:-none}")" in
  none) echo "no compilers' launcher: each build compiles everything itself" ;;
  ccache*) ;;
  *) fail "the compilers' launcher $launcher is not ccache: whether the second build compiles" \
    "everything itself cannot be known" ;;
esac

# Builds in clone $1, logging to $2, with the rest as the environment's
# settings and the command's prefix.
build() {
  local clone=$1 log=$2
  shift 2
  local start=$SECONDS
  if ! (cd "$clone" && env -u SOURCE_DATE_EPOCH -u LC_ALL "$@" bash -c "$command") \
    >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "'$command' failed in $clone"
  fi
  echo "built in $clone in $((SECONDS - start)) s"
}
(umask 022 && build "$first" "$work/first.log" TZ=UTC LANG=C.UTF-8 \
  CCACHE_STATSLOG="$work/first-ccache.log")
# faketime's clock alone: by default it also moves the times that stat
# reads, so that a time set on a file on purpose (utime) reads back 400
# days later, which no real clock does.
(umask 002 && build "$second" "$work/second.log" TZ=Asia/Tokyo LANG=C NO_FAKE_STAT=1 \
  CCACHE_RECACHE=1 CCACHE_STATSLOG="$work/second-ccache.log" "$faketime" -f +400d)
# The compiles a build's log of ccache's counts ($1) names, and of those
# ccache took from its cache, as "HITS COMPILES".
cache_hits() {
  echo "$(grep -cxE 'direct_cache_hit|preprocessed_cache_hit' "$1" || true)" \
    "$(grep -c '^#' "$1" || true)"
}
if [ -n "$launcher" ]; then
  for log in first second; do
    [ -f "$work/$log-ccache.log" ] ||
      fail "the $log build compiled through $launcher and left no log of ccache's counts"
  done
  read -r hits compiles < <(cache_hits "$work/first-ccache.log")
  echo "the first build took $hits of its $compiles compiles from ccache"
  read -r hits compiles < <(cache_hits "$work/second-ccache.log")
  [ "$hits" -eq 0 ] || fail "the second build took $hits of its $compiles compiles from ccache"
  echo "the second build compiled all of its $compiles compiles itself (ccache's recache)"
fi

patterns=("$@")
# The outputs, one path a line, relative to the clone, in clone $1.
outputs() {
  local pattern path
  for pattern in "${patterns[@]}"; do
    for path in "$1"/$pattern; do
      if [ -f "$path" ]; then echo "${path#"$1"/}"; fi
    done
  done
}
mapfile -t files < <(outputs "$first")
[ ${#files[@]} -gt 0 ] || fail "'$command' left none of: $*"
[ "$(outputs "$second" | sort)" = "$(printf '%s\n' "${files[@]}" | sort)" ] ||
  fail "the two builds left different files: $(outputs "$first" | xargs) and $(outputs "$second" | xargs)"

differ=()
for file in "${files[@]}"; do
  if cmp -s "$first/$file" "$second/$file"; then
    echo "same bytes: $file ($(sha256sum <"$first/$file" | cut -c1-16))"
  else
    differ+=("$file")
    echo "DIFFERENT: $file; diffoscope says (first 150 lines):"
    "$diffoscope" --no-progress --text - "$first/$file" "$second/$file" 2>&1 | head -n 150 || true
  fi
done

# Unpacks output $1 (a path) into folder $2: the members of its archives,
# down to those of a .deb's control and data.
unpack() {
  mkdir -p "$2"
  case "$1" in
    *.deb) dpkg-deb -R "$1" "$2" ;;
    *.tar.gz) "$tar" -xzmf "$1" -C "$2" ;;
    *.zip) "$unzip" -q "$1" -d "$2" ;;
    *) cp "$1" "$2/" ;;
  esac
}
leaks=""
for file in "${files[@]}"; do
  for clone in "$first" "$second"; do
    unpacked="$work/unpacked/$(basename "$clone")/$file"
    unpack "$clone/$file" "$unpacked"
    while IFS= read -r -d '' member; do
      # A gzipped member (a manual page, a changelog) is read uncompressed.
      case "$member" in
        *.gz) reader=("$gzip" -dc) ;;
        *) reader=(cat) ;;
      esac
      if "${reader[@]}" "$member" | "$strings" -a | grep -F -e "$first" -e "$second" -e "$work" \
        >"$work/leak"; then
        leaks+="${member#"$unpacked"/} of $file names a build folder: $(head -n 3 "$work/leak")"$'\n'
      fi
    done < <(find "$unpacked" -type f -print0)
  done
done

[ -z "$leaks" ] || printf '%s' "$leaks" >&2
[ ${#differ[@]} -eq 0 ] || fail "not reproducible: ${differ[*]}${leaks:+; and build paths in them}"
[ -z "$leaks" ] || fail "build paths in the outputs"
echo "reproducible: ${files[*]}"
