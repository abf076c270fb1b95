# The tool table for shell scripts: each function asks cmake/tools.cmake,
# run as a script, so that a tool is found, named and installed as the
# build has it. Sourced, not run; cmake must be on PATH.
tools_cmake="$(cd "${BASH_SOURCE[0]%/*}" && pwd)/tools.cmake"

# Prints the path of the tool $1 (a row of cmake/tools.json): the one the
# test was handed in its environment (shapes_tool_environment), asked
# again, else the one the table finds; else says why in one line on
# standard error and returns 1.
tool() {
  local said line why="" in=no
  if ! said=$(cmake -DTOOL="$1" -P "$tools_cmake" 2>&1); then
    # CMake's error: a line that says where, then the message, indented
    # and wrapped, up to an empty line.
    while IFS= read -r line; do
      case $in,$line in
        no,"CMake Error"*) in=yes ;;
        yes,"  "*) why+="${why:+ }${line#  }" ;;
        yes,*) break ;;
      esac
    done <<<"$said"
    echo "$1: ${why:-$said}" >&2
    return 1
  fi
  echo "${said##*$'\n'}"
}

# Prints, one a line, the Debian package of each tool named (rows of
# cmake/tools.json); fails, saying so, on a name that is no row.
tool_packages() {
  local IFS=';'
  cmake -DPACKAGES="$*" -P "$tools_cmake"
}
