#!/usr/bin/env bash
# Builds the static libraries skedmill-xmltv links (expat, zlib, minizip) from
# Debian's own source packages, with a cross compiler, for a target whose
# Debian packages cannot be installed here:
#   - mips (big-endian): Debian 12 has no such port;
#   - mipsel: Debian 12's security archive no longer builds mipsel, so the
#     mipsel -dev packages stay older than the amd64 ones that multiarch
#     requires them to match;
#   - Windows: expat and minizip (zlib comes from libz-mingw-w64-dev).
# The result lands in build-deps/TARGET/{include,lib}, where the target's
# preset points cmake/dependencies.cmake (SKEDMILL_DEPENDENCY_PREFIX). A target
# that is built already is left as it is: delete build-deps/TARGET to build
# it again. Run as root (installs dpkg-dev and the cross compiler when missing).
#   tests/build_dependencies.sh linux-mips|linux-mipsel|windows-i686|windows-x86_64
#
# The sources come through a private apt configuration under build-deps/apt
# (deb-src lines beside the machine's own, which stays untouched), from the
# release's main archive, the one that serves sources: each package at the
# version that archive serves now, named exactly, since the security archive
# may have newer binaries but no sources.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: tests/build_dependencies.sh linux-mips|linux-mipsel|windows-i686|windows-x86_64}

# The cross compiler's triplet and the toolchain file of the target's preset.
case $target in
  linux-mips) triplet=mips-linux-gnu compiler=g++-mips-linux-gnu toolchain=linux-mips ;;
  linux-mipsel) triplet=mipsel-linux-gnu compiler=g++-mipsel-linux-gnu toolchain=linux-mipsel ;;
  windows-i686) triplet=i686-w64-mingw32 compiler=g++-mingw-w64-i686 toolchain=mingw-i686 ;;
  windows-x86_64) triplet=x86_64-w64-mingw32 compiler=g++-mingw-w64-x86-64 toolchain=mingw-x86_64 ;;
  *) echo "build_dependencies: no target $target" >&2; exit 2 ;;
esac
[[ $target == windows-* ]] && c_compiler=$triplet-gcc-posix || c_compiler=$triplet-gcc

deps=$PWD/build-deps
prefix=$deps/$target
if [[ -f $prefix/built-from ]]; then
  echo "build_dependencies: $target is built already, from $(tr '\n' ' ' <"$prefix/built-from")"
  exit 0
fi

packages=(cmake ninja-build make dpkg-dev "$compiler")
[[ $target == windows-* ]] && packages+=(libz-mingw-w64-dev)
if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${packages[@]}"
fi

# The private apt configuration: the main archive's deb-src line, its own
# lists and cache.
apt_dir=$deps/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
archive=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Identifier: Packages' |
          awk -v release="$codename" '$1 == release { print $2; exit }')
[[ -n $archive ]] || { echo "build_dependencies: apt has no archive for $codename" >&2; exit 1; }
echo "deb-src $archive $codename main" >"$apt_dir/sources.list"
private_apt=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o APT::Sandbox::User=root)
apt-get -q "${private_apt[@]}" update >/dev/null

# source_of PACKAGE: unpacks Debian's source package PACKAGE (its patches
# applied) at the version the archive serves under build-deps/sources, once,
# and prints its directory.
source_of() {
  local version dir
  version=$(apt-cache "${private_apt[@]}" showsrc "$1" | awk '/^Version:/ { print $2; exit }')
  [[ -n $version ]] || { echo "build_dependencies: the archive serves no source package $1" >&2; return 1; }
  dir=$deps/sources/$1_$version
  if [[ ! -f $dir/unpacked ]]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get -q "${private_apt[@]}" source "$1=$version" >/dev/null)
    touch "$dir/unpacked"
  fi
  echo "$1=$version" >>"$prefix/built-from.partial"
  echo "$dir/$(cd "$dir" && find . -mindepth 1 -maxdepth 1 -type d -printf '%P\n')"
}

rm -rf "$prefix"
mkdir -p "$prefix/include/minizip" "$prefix/lib" "$prefix/build"
start=$SECONDS

# expat: its own CMake build, on our toolchain file, the static library only.
expat=$(source_of expat)
cmake -S "$expat/expat" -B "$prefix/build/expat" -G Ninja --toolchain "$PWD/cmake/$toolchain.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DEXPAT_SHARED_LIBS=OFF \
      -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
      -DEXPAT_BUILD_PKGCONFIG=OFF >/dev/null
# Debian builds expat with its configure script, which defines XML_DTD and
# XML_NS as 1, and Debian's patches test `#if XML_DTD == 1`; the CMake build
# defines them empty. Give them the configure script's values.
sed -i 's/^#define \(XML_DTD\|XML_NS\)$/#define \1 1/' "$prefix/build/expat/expat_config.h"
[[ $(grep -c '^#define XML_\(DTD\|NS\) 1$' "$prefix/build/expat/expat_config.h") == 2 ]] ||
  { echo "build_dependencies: expat_config.h does not define XML_DTD and XML_NS as expected" >&2; exit 1; }
cmake --build "$prefix/build/expat" >/dev/null
cmake --install "$prefix/build/expat" >/dev/null

# zlib: its own configure (CHOST names the cross compiler), the static
# library only. Windows takes Debian's libz-mingw-w64-dev instead.
if [[ $target == linux-* ]]; then
  zlib=$(source_of zlib)
  cp -a "$zlib" "$prefix/build/zlib"
  (cd "$prefix/build/zlib" && CHOST=$triplet ./configure --static --prefix="$prefix" >/dev/null &&
     make -j"${CMAKE_BUILD_PARALLEL_LEVEL:-2}" install >/dev/null)
fi

# minizip: the sources its Makefile.am puts in libminizip (iowin32.c on
# Windows), compiled as they are (-w: their warnings are not ours to mend);
# the headers under include/minizip, as Debian's libminizip-dev installs them.
minizip=$(source_of minizip)
sources=(ioapi.c mztools.c unzip.c zip.c)
headers=(crypt.h ioapi.h mztools.h unzip.h zip.h)
if [[ $target == windows-* ]]; then
  sources+=(iowin32.c)
  headers+=(iowin32.h)
fi
mkdir -p "$prefix/build/minizip"
for source in "${sources[@]}"; do
  "$c_compiler" -O2 -w -I"$prefix/include" -c "$minizip/$source" -o "$prefix/build/minizip/${source%.c}.o"
done
"$triplet-ar" rcs "$prefix/lib/libminizip.a" "$prefix"/build/minizip/*.o
for header in "${headers[@]}"; do
  cp "$minizip/$header" "$prefix/include/minizip/"
done

rm -rf "$prefix/build"
mv "$prefix/built-from.partial" "$prefix/built-from"
echo "build_dependencies: $target built in $((SECONDS - start)) s from $(tr '\n' ' ' <"$prefix/built-from")"
