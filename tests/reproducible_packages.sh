#!/usr/bin/env bash
# Two clean builds of one commit give the same package bytes. Clones the
# commit twice, at paths of different lengths, the second under another
# umask, builds in each from scratch the release packages (the .deb and the
# x86_64 .tar.gz) and one cross .tar.gz (ARCH, default mips), and compares
# every package and SHA256SUMS byte for byte; `sha256sum -c SHA256SUMS`
# must pass in every build directory.
#   tests/reproducible_packages.sh [ARCH]
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
arch=${1:-mips}
commit=$(git rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build_copy() {  # build_copy DIR UMASK
  (
    umask "$2"
    git clone -q "$PWD" "$1"
    cd "$1"
    git checkout -q --detach "$commit"
    cmake --preset release >/dev/null
    cmake --build --preset release >/dev/null
    (cd build && cpack >/dev/null)
    cmake --preset "linux-$arch" -DSKEDMILL_TESTS=OFF --no-warn-unused-cli >/dev/null
    cmake --build --preset "linux-$arch" >/dev/null
    (cd "build-linux-$arch" && cpack >/dev/null)
  )
}

first=$work/a/skedmill
second=$work/second-checkout/of-skedmill
build_copy "$first" 0022
build_copy "$second" 0002

for dir in build "build-linux-$arch"; do
  (cd "$first/$dir" && sha256sum -c SHA256SUMS)
  (cd "$second/$dir" && sha256sum --quiet -c SHA256SUMS)
  cmp "$first/$dir/SHA256SUMS" "$second/$dir/SHA256SUMS"
  for package in "$first/$dir"/skedmill[-_]*.{deb,tar.gz}; do
    [[ -e $package ]] || continue
    cmp "$package" "$second/$dir/${package##*/}"
    echo "$(basename "$package"): the same bytes from both builds"
  done
done
echo "packages of $(git log -1 --format='%h (%ci)' "$commit") are reproducible"
