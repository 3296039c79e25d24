#!/usr/bin/env bash
# Times `skedmill-xmltv to-jtv` against its floor and measures its peak
# memory. Builds the bench preset (the static release program), makes the
# XMLTV document of 300 channels for 14 days (about 130,000 programmes) and
# for 140 days (ten times as many, the same channels) with a fixed seed
# (bench/make_xmltv.cpp), each plain and gzipped (gzip -6), and then:
# - converts each input once, checked: exit status 0, the zip readable
#   (unzip -t), the standard output kept as what every timed run must print;
# - times the 14-day conversion against bench/xmltv_floor.c (expat over the
#   same bytes, inflated first for the gzipped input, then as many bytes
#   written as the zip holds), A B A B (bench/ab_timer.c), plain and gzipped,
#   and prints the median of the per-pair ratios; the zip of the last timed
#   run must equal the checked one;
# - measures the maximum resident set size (GNU time, %M) of the program and
#   of the floor for every input, against 32 MiB plus twice the zip's size;
# - with CALLGRIND=1, counts the instructions of the 14-day conversions and of
#   their floors with valgrind's callgrind (noise-free on a busy machine; a few
#   minutes), and splits the program's between its rooms.
# Installs GNU time and unzip (and valgrind, for CALLGRIND=1) when missing (as root).
#   bench/run_xmltv.sh       PAIRS=21 WARMUP=2 by default (a pair takes a few seconds)
#   PROGRAM=path/to/skedmill-xmltv bench/run_xmltv.sh   measures another build
#   DAYS="140 280" bench/run_xmltv.sh   the lengths of the documents whose peak
#   memory is measured besides 14 days (default 140; the timings take 14)
#   KEEP=directory bench/run_xmltv.sh   makes the inputs there and keeps them
#   (made again only when missing), for profiling by hand
# As root the timings run at nice -20.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${PAIRS:-21}
warmup=${WARMUP:-2}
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
for static in "$program" "$tools/skedmill_xmltv_floor"; do
  if readelf -l "$static" | grep -q INTERP; then
    echo "bench/run_xmltv.sh: $static is not static" >&2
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

# tvDAYS.xml plain, tvDAYS.xml.gz gzipped.
read -r -a lengths <<<"14 ${DAYS:-140}"
declare -A programmes
inputs_list=()
for days in "${lengths[@]}"; do
  [[ -v programmes[$days] ]] && continue
  if [[ ! -s $inputs/tv$days.xml || ! -s $inputs/tv$days.xml.gz || ! -s $inputs/tv$days.count ]]; then
    "$tools/skedmill_make_xmltv" "$inputs/tv$days.xml" "$days" >"$inputs/tv$days.count"
    gzip -6 -n -c "$inputs/tv$days.xml" >"$inputs/tv$days.xml.gz"
  fi
  programmes[$days]=$(cat "$inputs/tv$days.count")
  inputs_list+=("tv$days.xml" "tv$days.xml.gz")
done

size() { stat -c %s "$1"; }
thousands() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }

# One checked conversion of each input: its zip and standard output are the
# references for the timed runs.
for input in "${inputs_list[@]}"; do
  if ! "$program" to-jtv "$inputs/$input" -o "$work/$input.zip" >"$work/$input.out" 2>"$work/$input.err"; then
    echo "bench/run_xmltv.sh: to-jtv failed on $input:" >&2
    cat "$work/$input.err" >&2
    exit 1
  fi
  unzip -tq "$work/$input.zip" >/dev/null
  # Plain or gzipped, the same document gives the same zip.
  [[ $input == *.gz ]] && cmp "$work/${input%.gz}.zip" "$work/$input.zip"
done
: >"$work/floor.out"

echo "input: 300 channels, $(thousands "${programmes[14]}") programmes (14 days); plain $(thousands "$(size "$inputs/tv14.xml")") B," \
  "gzipped $(thousands "$(size "$inputs/tv14.xml.gz")") B; zip $(thousands "$(size "$work/tv14.xml.zip")") B"
echo "to-jtv against its floor (expat, empty handlers, the zip's size written), A B A B, $pairs timed pairs after $warmup;"
echo "ratio = median of the pair ratios of wall time (quartiles), cpu ratio = the same of processor time"
printf '%-16s %9s %9s %10s %10s %6s %11s %9s %6s\n' run "mean (ms)" "min (ms)" "floor mean" "floor min" ratio quartiles "cpu ratio" target
for input in tv14.xml tv14.xml.gz; do
  name="to-jtv, plain"
  [[ $input == *.gz ]] && name="to-jtv, gzipped"
  # The program's messages on standard error (if any) are not timed
  # against anything: they go to a file with the timer's own.
  if ! read -r mean least floor_mean floor_least ratio q1 q3 cpu_ratio _ < <("${priority[@]}" "$tools/skedmill_ab_timer" \
    "$pairs" "$warmup" "$work/$input.out" 0 "$work/floor.out" 0 \
    "$program" to-jtv "$inputs/$input" -o "$work/timed.zip" -- \
    "$tools/skedmill_xmltv_floor" "$inputs/$input" "$work/floor.zip" "$(size "$work/$input.zip")" 2>"$work/timer.err"); then
    echo "bench/run_xmltv.sh: timing $input failed:" >&2
    tail -n 5 "$work/timer.err" >&2
    exit 1
  fi
  printf '%-16s %9s %9s %10s %10s %6.2f %11s %9.2f %6s\n' "$name" "$mean" "$least" "$floor_mean" "$floor_least" \
    "$ratio" "$(printf '%.2f..%.2f' "$q1" "$q3")" "$cpu_ratio" 1.3
  cmp "$work/timed.zip" "$work/$input.zip"
done

echo
echo "peak memory (maximum resident set size, GNU time %M), limit = 32 MiB + 2 x the zip's size"
printf '%-14s %10s %14s %12s %16s %12s %16s\n' input programmes "input (B)" "zip (B)" "max RSS (KiB)" "limit (KiB)" "floor's (KiB)"
rss() { /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 && cat "$work/rss"; }
for input in "${inputs_list[@]}"; do
  days=${input%%.*}
  days=${days#tv}
  zip_size=$(size "$work/$input.zip")
  limit=$(((32 * 1024 * 1024 + 2 * zip_size) / 1024))
  used=$(rss "$program" to-jtv "$inputs/$input" -o "$work/rss.zip")
  floor=$(rss "$tools/skedmill_xmltv_floor" "$inputs/$input" "$work/floor.zip" "$zip_size")
  verdict=met
  ((used <= limit)) || verdict=MISSED
  printf '%-14s %10s %14s %12s %16s %12s %16s %s\n' "$input" "$(thousands "${programmes[$days]}")" \
    "$(thousands "$(size "$inputs/$input")")" "$(thousands "$zip_size")" "$(thousands "$used")" "$(thousands "$limit")" \
    "$(thousands "$floor")" "$verdict"
done

[[ ${CALLGRIND:-} == 1 ]] || exit 0
echo
echo "instructions (callgrind, whole process), the program's split by the entry points of its rooms:"
echo "reader = XmltvReader::feed_buffer and finish (expat and zlib within) less the builder's handlers; bridge = the"
echo "builder's handlers and JtvBuilder::finish less ZipWriter::add (called within it); zip = ZipWriter::add and finish;"
echo "the rest = front end and start-up"
printf '%-16s %15s %15s %6s %15s %15s %15s %15s\n' run program floor ratio reader bridge zip rest
# The inclusive count of every function whose name starts with one of the
# given prefixes (callgrind_annotate prints one line per function).
inclusive() {
  local file=$1
  shift
  callgrind_annotate --inclusive=yes --threshold=100 "$file" 2>/dev/null | awk -v prefixes="$*" '
    BEGIN { n = split(prefixes, wanted, " ") }
    /\?\?\?:/ {
      name = $0; sub(/^[^?]*\?\?\?:/, "", name)
      for (i = 1; i <= n; ++i) if (index(name, wanted[i]) == 1) { count = $1; gsub(",", "", count); total += count; break }
    }
    END { printf "%.0f\n", total }'
}
for input in tv14.xml tv14.xml.gz; do
  name="to-jtv, plain"
  [[ $input == *.gz ]] && name="to-jtv, gzipped"
  valgrind --tool=callgrind --callgrind-out-file="$work/program.cg" "$program" to-jtv "$inputs/$input" -o "$work/cg.zip" \
    >/dev/null 2>&1
  valgrind --tool=callgrind --callgrind-out-file="$work/floor.cg" "$tools/skedmill_xmltv_floor" "$inputs/$input" \
    "$work/floor.zip" "$(size "$work/$input.zip")" >/dev/null 2>&1
  program_total=$(callgrind_annotate "$work/program.cg" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
  floor_total=$(callgrind_annotate "$work/floor.cg" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
  # JtvBuilder::finish hands each pair to the zip as it is made: ZipWriter::add
  # runs within it and is counted as the zip's, not the bridge's.
  zip_add=$(inclusive "$work/program.cg" "skedmill::ZipWriter::add(")
  bridge=$(($(inclusive "$work/program.cg" "skedmill::JtvBuilder::handlers()::{lambda" "skedmill::JtvBuilder::finish(") - zip_add))
  handlers=$(inclusive "$work/program.cg" "skedmill::JtvBuilder::handlers()::{lambda")
  # The front end hands its input over with feed_buffer (which calls feed for gzip).
  reader=$(($(inclusive "$work/program.cg" "skedmill::XmltvReader::feed_buffer(" "skedmill::XmltvReader::finish(") - handlers))
  zip=$(inclusive "$work/program.cg" "skedmill::ZipWriter::add(" "skedmill::ZipWriter::finish(")
  printf '%-16s %15s %15s %6.3f %15s %15s %15s %15s\n' "$name" "$(thousands "$program_total")" "$(thousands "$floor_total")" \
    "$(awk -v a="$program_total" -v b="$floor_total" 'BEGIN { print a / b }')" "$(thousands "$reader")" "$(thousands "$bridge")" "$(thousands "$zip")" \
    "$(thousands $((program_total - reader - bridge - zip)))"
done
