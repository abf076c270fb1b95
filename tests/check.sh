# What the shell tests share. Sourced, not run.

# Ends the test as failed, saying why on stderr.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Prints the path of the tool TOOL (a row of cmake/tools.json) that the
# configure found and tests/CMakeLists.txt hands on as SHAPES_TOOL_<TOOL>
# (each "-" of the name a "_"); ends the test as failed, with the finder's
# reason, where it was not found or not handed on.
tool() {
  local name=SHAPES_TOOL_${1//-/_}
  local why=${name}_WHY
  [ -n "${!name:-}" ] && { echo "${!name}"; return; }
  [ -n "${!why:-}" ] && fail "$1: ${!why}"
  fail "$1: no $name in the environment (the tests' tools come from tests/CMakeLists.txt)"
}
