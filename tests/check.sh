# What the shell tests share. Sourced, not run.

# Ends the test as failed, saying why on stderr.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
