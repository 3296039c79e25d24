#!/usr/bin/env bash
# Two clean builds of one commit give the same package bytes. Clones the
# commit twice, at paths of different lengths, the second under another
# umask, builds in each from scratch the release packages (the .deb and the
# x86_64 .tar.gz), one cross .tar.gz (ARCH, default mips) and the Windows
# .zip, and compares every package and SHA256SUMS byte for byte;
# `sha256sum -c SHA256SUMS` must pass in every build directory. Needs the
# compilers of the cross lane and the Windows lane. The libraries that
# tests/build_dependencies.sh builds from Debian's sources are built once,
# here, and both clones link the same ones, as they link the same Debian
# packages.
#   tests/reproducible_packages.sh [ARCH]
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-mips}
commit=$(git rev-parse HEAD)
tree=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[[ $arch != mips* ]] || bash tests/build_dependencies.sh "linux-$arch"
bash tests/build_dependencies.sh windows-i686

build_copy() {  # build_copy DIR UMASK
  (
    umask "$2"
    git clone -q "$PWD" "$1"
    cd "$1"
    git checkout -q --detach "$commit"
    ln -s "$tree/build-deps" build-deps
    cmake --preset release >/dev/null
    cmake --build --preset release >/dev/null
    (cd build && cpack >/dev/null)
    for preset in "linux-$arch" windows; do
      cmake --preset "$preset" -DSKEDMILL_TESTS=OFF --no-warn-unused-cli >/dev/null
      cmake --build --preset "$preset" >/dev/null
    done
    (cd "build-linux-$arch" && cpack >/dev/null)
    (cd build-windows-i686 && cpack >/dev/null)
  )
}

first=$work/a/skedmill
second=$work/second-checkout/of-skedmill
build_copy "$first" 0022
build_copy "$second" 0002

for dir in build "build-linux-$arch" build-windows-i686; do
  (cd "$first/$dir" && sha256sum -c SHA256SUMS)
  (cd "$second/$dir" && sha256sum --quiet -c SHA256SUMS)
  cmp "$first/$dir/SHA256SUMS" "$second/$dir/SHA256SUMS"
  for package in "$first/$dir"/skedmill[-_]*.{deb,tar.gz,zip}; do
    [[ -e $package ]] || continue
    cmp "$package" "$second/$dir/${package##*/}"
    echo "$(basename "$package"): the same bytes from both builds"
  done
done
echo "packages of $(git log -1 --format='%h (%ci)' "$commit") are reproducible"
