# Shared by tests/windows_lane.sh and tests/package_test.sh (sourced, not run).

wine_server=""

# start_wine PREFIX WINEARCH LOADER: sets this shell up to run Windows
# programs under Wine with the prefix PREFIX (made once, up front: Wine's
# first start is slow) and one persistent wine server for every run after.
# Debian starts each program's own server with no persistence, so it quits
# as the program ends, and a program started in that moment can fail
# without a word.
start_wine() {
  stop_wine  # the server of an earlier prefix
  export WINEPREFIX=$1 WINEARCH=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine turns argv bytes into the Windows command line, and the names the
  # program creates back into bytes on disk, through the Unix locale's
  # character set. A UTF-8 locale carries every name whole (the end-to-end
  # suite checks Cyrillic and Chinese names on disk), while the ANSI code
  # page Wine derives from it stays Western, where the ANSI API could not
  # hold them.
  export LC_ALL=C.UTF-8
  wine_server=/usr/lib/wine/wineserver64
  [[ -x $wine_server ]] || wine_server=/usr/lib/wine/wineserver32
  mkdir -p "$WINEPREFIX"
  "$wine_server" -k 2>/dev/null || true  # one left over in this prefix
  "$wine_server" -w
  "$wine_server" -p
  "$3" wineboot --init >/dev/null 2>&1
}

# stop_wine: ends the server that start_wine started, if any.
stop_wine() {
  [[ -z $wine_server ]] || "$wine_server" -k 2>/dev/null || true
}
