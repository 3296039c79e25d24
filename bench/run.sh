#!/usr/bin/env bash
# Times generate and extract on the four benchmark guides, and a usage-error
# run, each against its floor: a static C program that does only what that
# run cannot avoid (start and print two lines; or that plus the run's file
# I/O, bench/start_floor.c and bench/io_floor.c). The program and its floor
# run in turn, A B A B (bench/ab_timer.c), and the ratio is the median of the
# per-pair ratios. Every timed run must print what it should and exit as it
# should, and the files of the last runs are checked. Then counts each run's
# system calls with strace and runs the in-process format benchmarks.
# Installs strace and Google Benchmark when missing (as root).
#   bench/run.sh             PAIRS=500 WARMUP=50 by default
#   PROGRAM=path/to/skedmill bench/run.sh   times another build of the program
#   CALLGRIND=1 bench/run.sh   also counts each run's instructions and its
#                              floor's with callgrind (installs valgrind)
# As root the timings run at nice -20, so that other work on the machine
# interrupts the runs less often (run to run, the ratios then move by about
# 0.02 instead of 0.1 on a shared machine).
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${PAIRS:-500}
warmup=${WARMUP:-50}
priority=()
[[ $(id -u) == 0 ]] && priority=(nice -n -20)

if ! command -v strace >/dev/null || ! dpkg -s libbenchmark-dev >/dev/null 2>&1 ||
   { [[ ${CALLGRIND:-} == 1 ]] && ! command -v valgrind >/dev/null; }; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends strace libbenchmark-dev valgrind
fi

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
program=${PROGRAM:-$PWD/build-bench/skedmill}
tools=$PWD/build-bench/bench
# A static program (PIE or not) asks for no program interpreter.
if readelf -l "$program" | grep -q INTERP; then
  echo "bench/run.sh: $program is not static" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tools/skedmill_make_listings" "$work"

# What each kind of run must print: the banner, then its one line, CR LF each.
banner=$("$program" | head -n 1 | tr -d '\r') || true
[[ $banner == "JTV 3.0 "* ]] || { echo "bench/run.sh: unexpected banner: $banner" >&2; exit 1; }
printf '%s\r\nUsage: skedmill.exe filename_without_extension [/extract]\r\n' "$banner" >"$work/usage.out"
printf '%s\r\n.ndx and .pdt files created success.\r\n' "$banner" >"$work/generate.out"
printf '%s\r\n.txt file created success.\r\n' "$banner" >"$work/extract.out"
"$tools/skedmill_start_floor" >"$work/start_floor.out"
"$tools/skedmill_io_floor" >"$work/io_floor.out"

# Extract works on copies of the pairs (x*), so that the two modes never feed
# each other: a listing with empty titles does not read back as it was written.
# The pairs and listings made here are the references for the timed runs.
size() { stat -c %s "$1"; }
for guide in a b c r; do
  "$program" "$work/$guide" >/dev/null
  cp "$work/$guide.ndx" "$work/x$guide.ndx"
  cp "$work/$guide.pdt" "$work/x$guide.pdt"
  "$program" "$work/x$guide" /extract >/dev/null
  for file in "$guide.ndx" "$guide.pdt" "x$guide.txt"; do cp "$work/$file" "$work/$file.reference"; done
done
# Titles read back unchanged, except those of guides a and r, which are a
# NUL each: empty.
cmp "$work/xb.txt" "$work/b.txt" && cmp "$work/xc.txt" "$work/c.txt"
cmp "$work/xa.txt" <(tr -d '\0' <"$work/a.txt") && cmp "$work/xr.txt" <(tr -d '\0' <"$work/r.txt")

names=(usage "generate a" "extract a" "generate b" "extract b" "generate c" "extract c" "generate r" "extract r")
commands=() floors=() expected=() statuses=() targets=()
commands+=("$program"); floors+=("$tools/skedmill_start_floor"); expected+=(usage); statuses+=(1); targets+=(1.15)
for guide in a b c r; do
  target=-
  [[ $guide == [acr] ]] && target=1.3
  commands+=("$program $work/$guide")
  floors+=("$tools/skedmill_io_floor -r $work/$guide.txt -w $work/f$guide.ndx $(size "$work/$guide.ndx") -w $work/f$guide.pdt $(size "$work/$guide.pdt")")
  expected+=(generate); statuses+=(0); targets+=($target)
  commands+=("$program $work/x$guide /extract")
  floors+=("$tools/skedmill_io_floor -r $work/x$guide.ndx -r $work/x$guide.pdt -w $work/fx$guide.txt $(size "$work/x$guide.txt")")
  expected+=(extract); statuses+=(0); targets+=($target)
done

calls() {
  strace -f -c -o "$work/strace.txt" "$@" >/dev/null 2>&1 || true
  awk '/total/ { print $4 }' "$work/strace.txt"
}

echo "guides: a = 32,755 entries, empty titles; b = 2,900 entries, 20-byte titles; c = a week, 400 entries;"
echo "r = a with a random date in every entry"
echo "each run against its floor, A B A B, $pairs timed pairs after $warmup; ratio = median of the pair ratios of"
echo "wall time (quartiles), cpu ratio = the same of processor time; calls = system calls of the run and of its floor"
printf '%-11s %9s %9s %10s %10s %6s %11s %9s %6s %6s %6s\n' run "mean (ms)" "min (ms)" "floor mean" "floor min" ratio quartiles "cpu ratio" target calls floor
for i in "${!names[@]}"; do
  read -r -a command <<<"${commands[$i]}"
  read -r -a floor <<<"${floors[$i]}"
  floor_out=$work/io_floor.out
  [[ $i == 0 ]] && floor_out=$work/start_floor.out
  read -r mean least floor_mean floor_least ratio q1 q3 cpu_ratio _ < <("${priority[@]}" "$tools/skedmill_ab_timer" "$pairs" \
    "$warmup" "$work/${expected[$i]}.out" "${statuses[$i]}" "$floor_out" 0 "${command[@]}" -- "${floor[@]}")
  printf '%-11s %9s %9s %10s %10s %6.2f %11s %9.2f %6s %6s %6s\n' "${names[$i]}" "$mean" "$least" "$floor_mean" \
    "$floor_least" "$ratio" "$(printf '%.2f..%.2f' "$q1" "$q3")" "$cpu_ratio" "${targets[$i]}" \
    "$(calls "${command[@]}")" "$(calls "${floor[@]}")"
done
# The last timed runs left the same files as the reference runs.
for guide in a b c r; do
  for file in "$guide.ndx" "$guide.pdt" "x$guide.txt"; do cmp "$work/$file" "$work/$file.reference"; done
done

# Instructions do not depend on how busy or fast the machine is: the same
# for the same build and input on any x86-64 host. (The floors' work is
# nearly all the kernel's, which callgrind does not see: no ratio of the
# two means anything, the program's own instructions an entry do.) Each run
# starts from the files the timed runs left, as they did.
if [[ ${CALLGRIND:-} == 1 ]]; then
  echo
  echo "instructions (callgrind, user space only); per entry = the program's beyond its floor's, a guide entry"
  printf '%-11s %12s %12s %10s\n' run program floor "per entry"
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/run.cg" "$@" >/dev/null 2>&1 || true
    callgrind_annotate "$work/run.cg" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
  }
  entries=(0 32755 32755 2900 2900 400 400 32755 32755)
  for i in "${!names[@]}"; do
    read -r -a command <<<"${commands[$i]}"
    read -r -a floor <<<"${floors[$i]}"
    ours=$(instructions "${command[@]}")
    floors_own=$(instructions "${floor[@]}")
    per_entry=-
    ((entries[i] == 0)) || per_entry=$(((ours - floors_own) / entries[i]))
    printf '%-11s %12s %12s %10s\n' "${names[$i]}" "$ours" "$floors_own" "$per_entry"
  done
fi
echo
"$tools/skedmill_formats_bench" --benchmark_min_time=0.5
