# Shared by tests/cross_lane.sh and tests/package_test.sh (sourced, not run).

# emulator_for ARCH: the qemu-user program that runs a static Linux program of
# ARCH here; nothing for this machine's own architecture.
emulator_for() {
  case $1 in
    "$(uname -m)") ;;
    aarch64) echo qemu-aarch64-static ;;
    armhf) echo qemu-arm-static ;;
    mipsel) echo qemu-mipsel-static ;;
    mips) echo qemu-mips-static ;;
    *) echo "no emulator known for $1" >&2; return 1 ;;
  esac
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
