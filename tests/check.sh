# What the shell tests share. Sourced, not run.

# Ends the test as failed, saying why on stderr.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Copies the source tree $1 into the folder $2 as its next commit would hold
# it (git add -A): the tracked files as they are now, new ones that are not
# ignored, none that were deleted; no build trees, npm modules or version
# control. So a test that builds or judges a copy sees the tree that the
# newcomer tests clone, a new file not yet committed included.
copy_source_tree() {
  mkdir -p "$2"
  git -C "$1" ls-files -z --cached --others --exclude-standard |
    (cd "$1" && while IFS= read -r -d '' file; do
      if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
    done) | tar -C "$1" --null -T - -cf - | tar -C "$2" -xf -
}
