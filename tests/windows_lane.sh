#!/usr/bin/env bash
# The Windows lane: installs the cross compilers and Wine when missing, builds
# the Windows program and its tests from the same sources, and runs the unit
# tests and the end-to-end suite against the .exe under Wine. Run as root.
# With --packages it only lists the Debian packages it needs (PACKAGE:ARCH
# for another architecture's), for CI to install them with the others.
#
# skedmill-xmltv's static libraries: zlib from Debian's libz-mingw-w64-dev,
# expat and minizip built from Debian's source packages with the MinGW-w64
# compiler by tests/build_dependencies.sh into build-deps/windows-ARCH, once.
#
# The shipped program is the 32-bit one (build-windows-i686). Wine runs it
# only where the kernel can execute 32-bit x86 code; elsewhere the lane says
# so and runs the same tests against the 64-bit build under wine64.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/wine_session.sh

packages=(cmake ninja-build g++ libgtest-dev libexpat1-dev zlib1g-dev libminizip-dev
          g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 wine32:i386)
if [[ ${1:-} == --packages ]]; then
  echo "${packages[@]}"
  exit 0
fi
if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  dpkg --add-architecture i386
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${packages[@]}"
fi

# The end-to-end suite is a host program: build it natively (the Windows
# presets point at build-test/tests/skedmill_e2e_tests and
# skedmill_xmltv_e2e_tests).
cmake --preset test >/dev/null
cmake --build --preset test --target skedmill_e2e_tests skedmill_xmltv_e2e_tests

build_windows() {  # build_windows PRESET ARCH
  bash tests/build_dependencies.sh "windows-$2"
  rm -rf "build-windows-$2"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}

run_under_wine() {  # run_under_wine ARCH WINEARCH
  start_wine "$PWD/build-windows-$1/wine-prefix" "$2" "$wine_loader"
  local status=0
  ctest --test-dir "build-windows-$1" --output-on-failure --parallel "$(nproc 2>/dev/null || echo 1)" || status=$?
  stop_wine
  return $status
}

build_windows windows i686
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  wine_loader=/usr/lib/wine/wine
  run_under_wine i686 win32
else
  echo "windows lane: this machine cannot execute 32-bit x86 code, so Wine cannot run the 32-bit"
  echo "windows lane: program here; checking its imports, then running the lane on the 64-bit build"
  ctest --test-dir build-windows-i686 --output-on-failure -R '^(xmltv_)?windows_imports$'
  build_windows windows-x64 x86_64
  wine_loader=/usr/lib/wine/wine64
  run_under_wine x86_64 win64
fi
