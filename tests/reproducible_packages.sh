#!/usr/bin/env bash
# Two builds of one commit give the same package bytes. The first is this
# tree's own: its release build (the .deb and the x86_64 .tar.gz), one cross
# build (ARCH, default mips) and the 32-bit Windows build, made when missing
# and brought up to date when not (in CI they are the clean builds of its
# fresh clone, which the lanes and the packages step made with the tests).
# The second clones the commit into a scratch directory at a path of another
# length and builds there from scratch, under another umask, without the
# tests. Every package and SHA256SUMS must be byte for byte the same, and
# `sha256sum -c SHA256SUMS` must pass in every build directory. The tree must
# hold the commit unchanged (files that git tracks), or the builds could not
# agree. Needs the compilers of the cross lane and the Windows lane. The
# libraries that tests/build_dependencies.sh builds from Debian's sources are
# built once, here, and both builds link the same ones, as they link the same
# Debian packages.
#   tests/reproducible_packages.sh [ARCH]
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-mips}
commit=$(git rev-parse HEAD)
if ! git diff --quiet HEAD --; then
  echo "reproducible_packages: the tree differs from its commit; commit or stash first" >&2
  exit 1
fi
tree=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[[ $arch != mips* ]] || bash tests/build_dependencies.sh "linux-$arch"
bash tests/build_dependencies.sh windows-i686

presets=(release "linux-$arch" windows)
build_dirs=(build "build-linux-$arch" build-windows-i686)

# make_packages [CONFIGURE_OPTION...]: in the current directory, each
# preset's packages (cpack), its build directory configured first when it is
# not yet (with the options given).
make_packages() {
  local i
  for i in "${!presets[@]}"; do
    [[ -f ${build_dirs[i]}/CMakeCache.txt ]] ||
      cmake --preset "${presets[i]}" "$@" --no-warn-unused-cli >/dev/null
    cmake --build "${build_dirs[i]}" >/dev/null
    (cd "${build_dirs[i]}" && cpack >/dev/null)
  done
}

make_packages -DSKEDMILL_TESTS=OFF

# The second build: a path whose length differs from this tree's.
second=$work/second-checkout/of-skedmill
[[ ${#second} != "${#tree}" ]] || second=${second}-2
(
  umask "$( [[ $(umask) == 0002 ]] && echo 0022 || echo 0002 )"
  git clone -q "$tree" "$second"
  cd "$second"
  git checkout -q --detach "$commit"
  ln -s "$tree/build-deps" build-deps
  make_packages -DSKEDMILL_TESTS=OFF
)

for dir in "${build_dirs[@]}"; do
  (cd "$tree/$dir" && sha256sum -c SHA256SUMS)
  (cd "$second/$dir" && sha256sum --quiet -c SHA256SUMS)
  cmp "$tree/$dir/SHA256SUMS" "$second/$dir/SHA256SUMS"
  while read -r _ package; do
    cmp "$tree/$dir/$package" "$second/$dir/$package"
    echo "$package: the same bytes from both builds"
  done < "$tree/$dir/SHA256SUMS"
done
echo "packages of $(git log -1 --format='%h (%ci)' "$commit") are reproducible"
