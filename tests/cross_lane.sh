#!/usr/bin/env bash
# The cross lane: installs Debian's cross compilers and qemu-user-static when
# missing, builds the static Linux program and its tests for each of
# aarch64, armhf, mipsel and mips (big-endian) from a clean build directory,
# and runs the unit tests, the round-trip tests and the fuzz-corpus replays
# under qemu-user, and the native end-to-end suite against each cross-built
# program (--runner qemu-ARCH-static). Then each program converts the example
# listing both ways, and every output byte must match the native build's.
#
# skedmill-xmltv's static expat, zlib and minizip: for aarch64 and armhf
# Debian's -dev packages of that architecture (multiarch); for mips, which
# Debian 12 does not build, and mipsel, whose packages its security archive no
# longer follows (multiarch needs them at the amd64 packages' versions),
# tests/build_dependencies.sh builds them from Debian's source packages into
# build-deps/linux-ARCH, once.
# Run as root. With --packages it only lists the Debian packages it needs
# (PACKAGE:ARCH for another architecture's), for CI to install them with the
# others.
#   tests/cross_lane.sh [--packages] [ARCH...]        (default: all four)
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/example_conversion.sh

list_packages=false
if [[ ${1:-} == --packages ]]; then
  list_packages=true
  shift
fi
arches=("$@")
[[ ${#arches[@]} -gt 0 ]] || arches=(aarch64 armhf mipsel mips)

# debian_arch_of ARCH: the Debian architecture whose -dev packages the
# lane installs for ARCH; nothing when it builds them from source.
debian_arch_of() {
  case $1 in
    aarch64) echo arm64 ;;
    armhf) echo armhf ;;
  esac
}

dependencies=(libexpat1-dev zlib1g-dev libminizip-dev)
packages=(cmake ninja-build g++ libgtest-dev qemu-user-static "${dependencies[@]}"
          g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-mipsel-linux-gnu g++-mips-linux-gnu)
foreign=()
for arch in "${arches[@]}"; do
  debian_arch=$(debian_arch_of "$arch")
  [[ -z $debian_arch ]] || foreign+=("$debian_arch")
done
for debian_arch in "${foreign[@]}"; do
  packages+=("${dependencies[@]/%/:$debian_arch}")
done
if $list_packages; then
  echo "${packages[@]}"
  exit 0
fi
if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  for debian_arch in "${foreign[@]}"; do
    dpkg --add-architecture "$debian_arch"
  done
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${packages[@]}"
fi

# The end-to-end suite and the reference program are host programs: the
# cross presets point at build-test/tests/skedmill_e2e_tests and
# skedmill_xmltv_e2e_tests.
cmake --preset test >/dev/null
cmake --build --preset test --target skedmill_e2e_tests skedmill_xmltv_e2e_tests skedmill

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
convert_example "$scratch/native" "$PWD/build-test/skedmill"
cmp examples/tv.txt "$scratch/native/back/tv.txt"

for arch in "${arches[@]}"; do
  echo "cross lane: $arch"
  start=$SECONDS
  [[ -n $(debian_arch_of "$arch") ]] || bash tests/build_dependencies.sh "linux-$arch"
  rm -rf "build-linux-$arch"
  cmake --workflow --preset "linux-$arch"
  qemu=$(emulator_of "build-linux-$arch")
  convert_example "$scratch/$arch" "$PWD/build-linux-$arch/skedmill" "$qemu"
  same_outputs "$scratch/native" "$scratch/$arch"
  echo "cross lane: $arch green, the example converts to the native build's bytes both ways ($((SECONDS - start)) s)"
done
