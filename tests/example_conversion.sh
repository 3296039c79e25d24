# Shared by tests/cross_lane.sh and tests/package_test.sh (sourced, not run).

# emulator_of BUILD_DIR: the program that runs that build's programs here
# (qemu-user for a cross build; nothing for a native one), as its toolchain
# file names it.
emulator_of() {
  cat "$1/emulator.txt"
}

# convert_example DIR PROGRAM [RUNNER...]: the example listing into DIR/tv.ndx
# and DIR/tv.pdt, then back into DIR/back/tv.txt; both messages into DIR/out.
# Returns 1 (after saying which) when a run fails.
convert_example() {
  local dir=$1 program=$2
  shift 2
  mkdir -p "$dir/back"
  cp examples/tv.txt "$dir/tv.txt"
  (cd "$dir" && "$@" "$program" tv >out) || { echo "FAILED: generate with $program"; return 1; }
  cp "$dir/tv.ndx" "$dir/tv.pdt" "$dir/back/"
  (cd "$dir/back" && "$@" "$program" tv /extract >>../out) || { echo "FAILED: extract with $program"; return 1; }
}

# same_outputs REFERENCE_DIR DIR: every output of convert_example in DIR is
# the same bytes as in REFERENCE_DIR. Returns 1 (after saying which differs)
# otherwise.
same_outputs() {
  local file
  for file in out tv.ndx tv.pdt back/tv.txt; do
    cmp "$1/$file" "$2/$file" || { echo "FAILED: $2/$file differs from $1/$file"; return 1; }
  done
}
