#!/usr/bin/env bash
# The cross lane: installs Debian's cross compilers and qemu-user-static when
# missing, builds the static Linux program and its tests for each of
# aarch64, armhf, mipsel and mips (big-endian) from a clean build directory,
# and runs the unit tests, the round-trip tests and the fuzz-corpus replays
# under qemu-user, and the native end-to-end suite against each cross-built
# program (--runner qemu-ARCH-static). Then each program converts the example
# listing both ways, and every output byte must match the native build's.
# Run as root.
#   tests/cross_lane.sh [ARCH...]        (default: all four)
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/example_conversion.sh

arches=("$@")
[[ ${#arches[@]} -gt 0 ]] || arches=(aarch64 armhf mipsel mips)

packages=(cmake ninja-build g++ libgtest-dev qemu-user-static
          g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-mipsel-linux-gnu g++-mips-linux-gnu)
if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${packages[@]}"
fi

# The end-to-end suite and the reference program are host programs: the
# cross presets point at build-test/tests/skedmill_e2e_tests.
cmake --preset test >/dev/null
cmake --build --preset test --target skedmill_e2e_tests skedmill

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
convert_example "$scratch/native" "$PWD/build-test/skedmill"
cmp examples/tv.txt "$scratch/native/back/tv.txt"

for arch in "${arches[@]}"; do
  echo "cross lane: $arch"
  start=$SECONDS
  rm -rf "build-linux-$arch"
  cmake --workflow --preset "linux-$arch"
  qemu=$(emulator_of "build-linux-$arch")
  convert_example "$scratch/$arch" "$PWD/build-linux-$arch/skedmill" "$qemu"
  same_outputs "$scratch/native" "$scratch/$arch"
  echo "cross lane: $arch green, the example converts to the native build's bytes both ways ($((SECONDS - start)) s)"
done
