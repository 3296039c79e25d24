#!/usr/bin/env bash
# Times `skedmill-xmltv to-xmltv` and `check` against their floor and
# measures their peak memory. Builds the bench preset (the static release
# program), makes the XMLTV document of 300 channels for 7 days with a fixed
# seed (bench/make_xmltv.cpp) and turns it into a jtv.zip with the program's
# own to-jtv, then:
# - reads the zip once each way, checked: exit status 0, the XMLTV valid
#   against xmltv.dtd when xmllint and the DTD are there, the standard
#   output kept as what every timed run must print;
# - times `to-xmltv ZIP -o OUT.xml --tz UTC -q` against bench/zip_floor.c
#   (minizip inflates every entry, then as many bytes written as the XMLTV
#   document holds), and `check ZIP` against the same floor inflating only,
#   A B A B (bench/ab_timer.c), and prints the median of the per-pair ratios;
#   the document of the last timed run must equal the checked one;
# - measures the maximum resident set size (GNU time, %M) of both and of the
#   floor, against 32 MiB plus the largest guide pair (.ndx and .pdt
#   inflated) of the zip;
# - with CALLGRIND=1, counts the instructions of both and of their floors
#   with valgrind's callgrind (noise-free on a busy machine).
# Installs GNU time and unzip (and valgrind, for CALLGRIND=1) when missing (as root).
#   bench/run_zip.sh       PAIRS=21 WARMUP=2 by default
#   PROGRAM=path/to/skedmill-xmltv bench/run_zip.sh   measures another build
#   DAYS=14 bench/run_zip.sh   another length of the document (default 7)
#   KEEP=directory bench/run_zip.sh   makes the inputs there and keeps them
# As root the timings run at nice -20.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${PAIRS:-21}
warmup=${WARMUP:-2}
days=${DAYS:-7}
priority=()
[[ $(id -u) == 0 ]] && priority=(nice -n -20)

if [[ ! -x /usr/bin/time ]] || ! command -v unzip >/dev/null || { [[ ${CALLGRIND:-} == 1 ]] && ! command -v valgrind >/dev/null; }; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends time unzip valgrind
fi

cmake --preset bench >/dev/null
cmake --build --preset bench -j2 >/dev/null
program=${PROGRAM:-$PWD/build-bench/skedmill-xmltv}
tools=$PWD/build-bench/bench
for static in "$program" "$tools/skedmill_zip_floor"; do
  if readelf -l "$static" | grep -q INTERP; then
    echo "bench/run_zip.sh: $static is not static" >&2
    exit 1
  fi
done

if [[ -n ${KEEP:-} ]]; then
  mkdir -p "$KEEP"
  inputs=$KEEP
else
  inputs=$(mktemp -d)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"; [[ -n ${KEEP:-} ]] || rm -rf "$inputs"' EXIT

xml=$inputs/tv$days.xml
zip=$inputs/jtv$days.zip
if [[ ! -s $xml || ! -s $inputs/tv$days.count ]]; then
  "$tools/skedmill_make_xmltv" "$xml" "$days" >"$inputs/tv$days.count"
fi
programmes=$(cat "$inputs/tv$days.count")
"$program" to-jtv "$xml" -o "$zip" -q
unzip -tq "$zip" >/dev/null

size() { stat -c %s "$1"; }
thousands() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }

# One checked run of each: the references for the timed runs.
if ! "$program" to-xmltv "$zip" -o "$work/checked.xml" --tz UTC -q >"$work/to-xmltv.out" 2>"$work/to-xmltv.err"; then
  echo "bench/run_zip.sh: to-xmltv failed:" >&2
  cat "$work/to-xmltv.err" >&2
  exit 1
fi
if command -v xmllint >/dev/null && [[ -s /usr/share/xmltv/xmltv.dtd ]]; then
  xmllint --noout --dtdvalid /usr/share/xmltv/xmltv.dtd "$work/checked.xml" 2>"$work/xmllint.err" || { cat "$work/xmllint.err" >&2; exit 1; }
fi
if ! "$program" check "$zip" >"$work/check.out" 2>"$work/check.err"; then
  echo "bench/run_zip.sh: check failed:" >&2
  cat "$work/check.err" >&2
  exit 1
fi
xml_size=$(size "$work/checked.xml")
: >"$work/floor.out"

# The largest guide: the .ndx and .pdt of one name inflated, together.
largest=$(unzip -l "$zip" | awk '
  /\.(ndx|pdt)$/ { name = $0; sub(/^ *[0-9]+ +[^ ]+ +[^ ]+ +/, "", name); sub(/\.(ndx|pdt)$/, "", name); pair[name] += $1 }
  END { for (name in pair) if (pair[name] > most) most = pair[name]; print most + 0 }')

echo "input: 300 channels, $(thousands "$programmes") programmes ($days days); zip $(thousands "$(size "$zip")") B" \
  "($(unzip -Z1 "$zip" | wc -l) entries), largest pair $(thousands "$largest") B; XMLTV out $(thousands "$xml_size") B"
echo "A B A B, $pairs timed pairs after $warmup; ratio = median of the pair ratios of wall time (quartiles), cpu ratio = the same of processor time"
printf '%-10s %9s %9s %10s %10s %6s %11s %9s %6s\n' run "mean (ms)" "min (ms)" "floor mean" "floor min" ratio quartiles "cpu ratio" target
time_pair() {
  local name=$1 target=$2 expected=$3 floor_bytes=$4
  shift 4
  if ! read -r mean least floor_mean floor_least ratio q1 q3 cpu_ratio _ < <("${priority[@]}" "$tools/skedmill_ab_timer" \
    "$pairs" "$warmup" "$expected" 0 "$work/floor.out" 0 "$@" -- \
    "$tools/skedmill_zip_floor" "$zip" "$work/floor.xml" "$floor_bytes" 2>"$work/timer.err"); then
    echo "bench/run_zip.sh: timing $name failed:" >&2
    tail -n 5 "$work/timer.err" >&2
    exit 1
  fi
  printf '%-10s %9s %9s %10s %10s %6.2f %11s %9.2f %6s\n' "$name" "$mean" "$least" "$floor_mean" "$floor_least" \
    "$ratio" "$(printf '%.2f..%.2f' "$q1" "$q3")" "$cpu_ratio" "$target"
}
time_pair to-xmltv 1.5 "$work/to-xmltv.out" "$xml_size" "$program" to-xmltv "$zip" -o "$work/timed.xml" --tz UTC -q
cmp "$work/timed.xml" "$work/checked.xml"
time_pair check 1.2 "$work/check.out" 0 "$program" check "$zip"

echo
echo "peak memory (maximum resident set size, GNU time %M), limit = 32 MiB + the largest pair"
printf '%-10s %16s %12s %16s\n' run "max RSS (KiB)" "limit (KiB)" "floor's (KiB)"
rss() { /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 && cat "$work/rss"; }
limit=$(((32 * 1024 * 1024 + largest) / 1024))
for run in to-xmltv check; do
  if [[ $run == to-xmltv ]]; then
    used=$(rss "$program" to-xmltv "$zip" -o "$work/rss.xml" --tz UTC -q)
    floor=$(rss "$tools/skedmill_zip_floor" "$zip" "$work/floor.xml" "$xml_size")
  else
    used=$(rss "$program" check "$zip")
    floor=$(rss "$tools/skedmill_zip_floor" "$zip" "$work/floor.xml" 0)
  fi
  verdict=met
  ((used <= limit)) || verdict=MISSED
  printf '%-10s %16s %12s %16s %s\n' "$run" "$(thousands "$used")" "$(thousands "$limit")" "$(thousands "$floor")" "$verdict"
done

[[ ${CALLGRIND:-} == 1 ]] || exit 0
echo
echo "instructions (callgrind, whole process)"
printf '%-10s %15s %15s %6s\n' run program floor ratio
total() { callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'; }
for run in to-xmltv check; do
  if [[ $run == to-xmltv ]]; then
    valgrind --tool=callgrind --callgrind-out-file="$work/program.cg" "$program" to-xmltv "$zip" -o "$work/cg.xml" --tz UTC -q >/dev/null 2>&1
    valgrind --tool=callgrind --callgrind-out-file="$work/floor.cg" "$tools/skedmill_zip_floor" "$zip" "$work/floor.xml" "$xml_size" >/dev/null 2>&1
  else
    valgrind --tool=callgrind --callgrind-out-file="$work/program.cg" "$program" check "$zip" >/dev/null 2>&1
    valgrind --tool=callgrind --callgrind-out-file="$work/floor.cg" "$tools/skedmill_zip_floor" "$zip" "$work/floor.xml" 0 >/dev/null 2>&1
  fi
  [[ -n ${KEEP:-} ]] && cp "$work/program.cg" "$KEEP/$run.cg" && cp "$work/floor.cg" "$KEEP/$run-floor.cg"
  program_total=$(total "$work/program.cg")
  floor_total=$(total "$work/floor.cg")
  printf '%-10s %15s %15s %6.3f\n' "$run" "$(thousands "$program_total")" "$(thousands "$floor_total")" \
    "$(awk -v a="$program_total" -v b="$floor_total" 'BEGIN { print a / b }')"
done
