#!/usr/bin/env bash
# Makes the packages of each build directory given (cpack), unpacks every one
# into a scratch directory (dpkg -x, tar, cmake -E tar; nothing is installed)
# and checks it:
#   - it holds exactly the two programs, skedmill and skedmill-xmltv, and,
#     on Linux, their manual pages;
#   - a Linux program is static (no program interpreter, no shared library)
#     and built for the architecture its package names; a Windows program is
#     32-bit x86 and imports only Windows' own DLLs;
#   - the packaged skedmill converts the example listing both ways, under
#     qemu-user or Wine where it needs one, and every output byte (both
#     messages, the guide pair, the listing written back) is the native
#     build's;
#   - the packaged skedmill-xmltv starts and gives its version there;
#   - SHA256SUMS beside the packages names each of them and checks out.
# The first build directory is the native one whose program gives the
# reference bytes (the release build, which makes the .deb and the x86_64
# .tar.gz); the others are cross builds, each making its .tar.gz or .zip.
#   tests/package_test.sh NATIVE_BUILD [CROSS_BUILD...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/example_conversion.sh
source tests/wine_session.sh
native=$(realpath "$1")

scratch=$(mktemp -d)
cleanup() {
  stop_wine
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; exit 1; }

# holds_exactly PACKAGE ROOT FILE...: the files of PACKAGE, unpacked under
# ROOT (directories aside), are exactly FILE... (paths from ROOT, each
# starting with ./).
holds_exactly() {
  local package=$1 root=$2
  shift 2
  [[ $(cd "$root" && find . ! -type d | LC_ALL=C sort) == $(printf '%s\n' "$@" | LC_ALL=C sort) ]] ||
    fail "$package holds $(cd "$root" && find . ! -type d)"
}

# xmltv_version PROGRAM [RUNNER...]: skedmill-xmltv --version exits 0 and
# names the program's version first.
xmltv_version() {
  local program=$1 out
  shift
  out=$("$@" "$program" --version) || fail "$program --version failed"
  [[ $(head -n 1 <<<"$out" | tr -d '\r') == "skedmill-xmltv 1.0.0" ]] || fail "$program --version: $out"
}

cmake --build "$native" >/dev/null
convert_example "$scratch/native" "$native/skedmill"
cmp examples/tv.txt "$scratch/native/back/tv.txt" || fail "the native build does not give the example back"
[[ $(tr -d '\r' <"$scratch/native/out") == *".ndx and .pdt files created success."*".txt file created success." ]] ||
  fail "native build: $(cat "$scratch/native/out")"
xmltv_version "$native/skedmill-xmltv"

# static_for PROGRAM ARCH: an ELF program for ARCH that needs no loader and no shared library.
static_for() {
  local headers machine data
  headers=$(readelf -hlW "$1")
  machine=$(sed -n 's/^ *Machine: *//p' <<<"$headers")
  data=$(sed -n 's/^ *Data: *//p' <<<"$headers")
  case $2 in
    x86_64) [[ $machine == *X86-64* ]] ;;
    aarch64) [[ $machine == AArch64 ]] ;;
    armhf) [[ $machine == ARM ]] ;;
    mipsel) [[ $machine == *MIPS* && $data == *"little endian"* ]] ;;
    mips) [[ $machine == *MIPS* && $data == *"big endian"* ]] ;;
    *) fail "no architecture $2" ;;
  esac || fail "$1 is for $machine, $data, not $2"
  ! grep -q 'INTERP' <<<"$headers" || fail "$1 asks for a program interpreter"
  ! readelf -dW "$1" | grep -q 'NEEDED' || fail "$1 needs shared libraries: $(readelf -dW "$1" | grep NEEDED)"
  echo "  $(basename "$1") for $2: no program interpreter, no shared library; ldd: $(ldd "$1" 2>&1 | head -n 1 | tr -d '\t')"
}

# windows_program PROGRAM: a 32-bit x86 Windows program that imports no DLL
# but Windows' own.
windows_program() {
  [[ $(i686-w64-mingw32-objdump -f "$1") == *"file format pei-i386"* ]] || fail "$1 is not a 32-bit x86 Windows program"
  cmake -DOBJDUMP=i686-w64-mingw32-objdump -DPROGRAM="$1" -P cmake/check_imports.cmake >/dev/null ||
    fail "$1 needs a DLL that Windows does not have"
  echo "  $(basename "$1"): 32-bit x86 Windows, Windows' own DLLs only"
}

check_deb() {
  local root
  root=$(mktemp -d -p "$scratch")
  dpkg -x "$1" "$root"
  holds_exactly "$1" "$root" ./usr/bin/skedmill ./usr/bin/skedmill-xmltv \
                ./usr/share/man/man1/skedmill.1 ./usr/share/man/man1/skedmill-xmltv.1
  static_for "$root/usr/bin/skedmill" "$(uname -m)"
  static_for "$root/usr/bin/skedmill-xmltv" "$(uname -m)"
  convert_example "$root/run" "$root/usr/bin/skedmill"
  same_outputs "$scratch/native" "$root/run" || fail "$1 does not give the native build's bytes"
  xmltv_version "$root/usr/bin/skedmill-xmltv"
  echo "  holds both programs and their manual pages; skedmill converts the example both ways to the native"
  echo "  build's bytes; skedmill-xmltv gives its version"
}

check_tgz() {
  local name=${1##*/}
  local top=${name%.tar.gz}
  local arch=${top##*-linux-}
  local root
  root=$(mktemp -d -p "$scratch")
  tar -xzf "$1" -C "$root"
  holds_exactly "$1" "$root" "./$top/bin/skedmill" "./$top/bin/skedmill-xmltv" \
                "./$top/share/man/man1/skedmill.1" "./$top/share/man/man1/skedmill-xmltv.1"
  static_for "$root/$top/bin/skedmill" "$arch"
  static_for "$root/$top/bin/skedmill-xmltv" "$arch"
  local runner
  runner=$(emulator_of "$build")
  convert_example "$root/run" "$root/$top/bin/skedmill" $runner
  same_outputs "$scratch/native" "$root/run" || fail "$1 does not give the native build's bytes"
  xmltv_version "$root/$top/bin/skedmill-xmltv" $runner
  echo "  holds both programs and their manual pages; skedmill converts the example both ways${runner:+ under $runner}"
  echo "  to the native build's bytes; skedmill-xmltv gives its version"
}

check_zip() {
  local root
  root=$(mktemp -d -p "$scratch")
  (cd "$root" && cmake -E tar xf "$1")
  holds_exactly "$1" "$root" ./skedmill.exe ./skedmill-xmltv.exe
  windows_program "$root/skedmill.exe"
  windows_program "$root/skedmill-xmltv.exe"
  # The shipped .exe files are 32-bit; Wine runs them only where the kernel runs 32-bit x86 code.
  if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "  holds skedmill.exe and skedmill-xmltv.exe; not run: this machine cannot execute 32-bit x86 code"
    return
  fi
  # The Windows lane's prefix when there is one.
  start_wine "$2/wine-prefix" win32 /usr/lib/wine/wine
  convert_example "$root/run" "$root/skedmill.exe" /usr/lib/wine/wine
  same_outputs "$scratch/native" "$root/run" || fail "$1 does not give the native build's bytes"
  xmltv_version "$root/skedmill-xmltv.exe" /usr/lib/wine/wine
  echo "  holds skedmill.exe and skedmill-xmltv.exe; skedmill converts the example both ways under Wine to the"
  echo "  native build's bytes; skedmill-xmltv gives its version"
}

for build in "$@"; do
  build=$(realpath "$build")
  rm -f "$build"/skedmill[-_]*.{deb,tar.gz,zip} "$build/SHA256SUMS"
  cmake --build "$build" >/dev/null  # configured again if the packaging changed
  (cd "$build" && cpack >/dev/null)
  packages=$(compgen -G "$build/skedmill[-_]*.deb"; compgen -G "$build/skedmill-*.tar.gz"; compgen -G "$build/skedmill-*.zip") ||
    true
  [[ -n $packages ]] || fail "cpack made no package in $build"
  for package in $packages; do
    echo "$(basename "$package"):"
    case $package in
      *.deb) check_deb "$package" ;;
      *.tar.gz) check_tgz "$package" ;;
      *.zip) check_zip "$package" "$build" ;;
    esac
    grep -q "  $(basename "$package")\$" "$build/SHA256SUMS" || fail "SHA256SUMS in $build does not name $(basename "$package")"
  done
  (cd "$build" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS in $build"
  echo "$(basename "$build")/SHA256SUMS: every package checks out"
done
