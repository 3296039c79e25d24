#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each from its seed corpus
# for a bounded time (seconds, default 60), as many at once as there are
# processors. New inputs go to a scratch copy of the corpus; a crash fails
# the run and prints its reproducer.
#   fuzz/run_fuzzers.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
jobs=$(nproc 2>/dev/null || echo 1)

fuzz_target() {  # fuzz_target TARGET DICTIONARY_FILE: its log and exit status land in the scratch directory
  local target=$1 dictionary=() status=0
  [[ $2 != - ]] && dictionary=(-dict=fuzz/$2)
  build-fuzz/fuzz/skedmill_fuzz_$target "${dictionary[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$scratch/artifacts/$target-" "$scratch/$target" < /dev/null > "$scratch/$target.log" 2>&1 \
    || status=$?
  echo "$status" > "$scratch/$target.status"
}

# The targets and their dictionaries, as fuzz/CMakeLists.txt lists them.
mkdir -p "$scratch/artifacts"
targets=()
running=0
while read -r target dictionary_file; do
  mkdir -p "$scratch/$target"
  cp fuzz/corpus/$target/* "$scratch/$target/"
  if (( running >= jobs )); then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzzing $target for ${seconds} s"
  fuzz_target "$target" "$dictionary_file" &
  running=$((running + 1))
  targets+=("$target")
done < build-fuzz/fuzz/fuzz_targets.txt
wait

status=0
for target in "${targets[@]}"; do
  if [[ $(cat "$scratch/$target.status") != 0 ]]; then
    status=1
    echo "$target failed:"
    tail -n 60 "$scratch/$target.log"
    for reproducer in "$scratch/artifacts/$target-"*; do
      [[ -e $reproducer ]] || continue
      echo "reproducer $(basename "$reproducer") (add it to fuzz/corpus/$target/ with a name that says what it caught):"
      { od -A d -t x1 "$reproducer" || true; } | head -n 200  # a long dump cut by head is no failure
    done
  else
    echo "$target:"
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec)' "$scratch/$target.log" || true
  fi
done
exit $status
