# What the shell tests share. Sourced, not run.

# Ends the test as failed, saying why on stderr.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Ends the test as one that cannot run here, saying why on stderr, with the
# status that ctest counts as a skip, never a pass (SHAPES_SKIP_RETURN_CODE,
# which its registration, shapes_test, hands on from tests/results.cmake). Only for
# what truly cannot run here: a missing tool is a failure (tool).
skip() {
  echo "SKIP: $*" >&2
  exit "${SHAPES_SKIP_RETURN_CODE:?is not set (the tests get it from their registration, shapes_test)}"
}

# tool TOOL prints the path of the tool (a row of cmake/tools.json) that
# the configure found and handed the test, or says why there is none and
# fails (cmake/tools.sh).
. "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/cmake/tools.sh"

# Copies the source tree $1 into the folder $2 as its next commit would hold
# it (git add -A): the tracked files as they are now, new ones that are not
# ignored, none that were deleted; no build trees, npm modules or version
# control. So a test that builds or judges a copy sees the tree that the
# newcomer tests clone, a new file not yet committed included. git and GNU
# tar are the table's (tool).
copy_source_tree() {
  local git tar
  git=$(tool git) && tar=$(tool gnu-tar) || return 1
  mkdir -p "$2"
  "$git" -C "$1" ls-files -z --cached --others --exclude-standard |
    (cd "$1" && while IFS= read -r -d '' file; do
      if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
    done) | "$tar" -C "$1" --null -T - -cf - | "$tar" -C "$2" -xf -
}
