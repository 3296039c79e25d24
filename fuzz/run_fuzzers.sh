#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each from its seed corpus
# for a bounded processor time (seconds, default 60), as many at once as there
# are processors. New inputs go to a scratch copy of the corpus; a crash fails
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

# fuzz_target TARGET DICTIONARY_FILE SECONDS PART: one fuzzing process; its
# log and exit status land in the scratch directory under TARGET.PART.
fuzz_target() {
  local target=$1 dictionary=() status=0
  [[ $2 != - ]] && dictionary=(-dict=fuzz/$2)
  build-fuzz/fuzz/skedmill_fuzz_$target "${dictionary[@]}" -max_total_time="$3" -print_final_stats=1 \
    -artifact_prefix="$scratch/artifacts/$target-" "$scratch/$target" < /dev/null > "$scratch/$target.$4.log" 2>&1 \
    || status=$?
  echo "$status" > "$scratch/$target.$4.status"
}

# The targets and their dictionaries, as fuzz/CMakeLists.txt lists them.
mkdir -p "$scratch/artifacts"
targets=()
dictionaries=()
while read -r target dictionary_file; do
  mkdir -p "$scratch/$target"
  cp fuzz/corpus/$target/* "$scratch/$target/"
  targets+=("$target")
  dictionaries+=("$dictionary_file")
done < build-fuzz/fuzz/fuzz_targets.txt

# Whole rounds of one target a processor first. The targets left over, fewer
# than the processors, then share them: each runs as PARTS processes at once
# for SECONDS / PARTS, all on its one corpus directory (libFuzzer reloads it
# every second, so each process takes up what the others found), which gives
# every target the same processor time without a processor idling for a
# whole round.
leftover=$(( ${#targets[@]} % jobs ))
split_from=$(( ${#targets[@]} - leftover ))
parts=$(( leftover > 0 ? jobs / leftover : 1 ))  # processes of each target left over
running=0
for (( i = 0; i < split_from; i++ )); do
  if (( running >= jobs )); then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzzing ${targets[i]} for ${seconds} s"
  fuzz_target "${targets[i]}" "${dictionaries[i]}" "$seconds" 1 &
  running=$((running + 1))
done
wait
part_seconds=$(( (seconds + parts - 1) / parts ))
for (( i = split_from; i < ${#targets[@]}; i++ )); do
  echo "fuzzing ${targets[i]} for ${seconds} s of processor time: $parts processes at once, ${part_seconds} s each"
  for (( part = 1; part <= parts; part++ )); do
    fuzz_target "${targets[i]}" "${dictionaries[i]}" "$part_seconds" "$part" &
  done
done
wait

status=0
for i in "${!targets[@]}"; do
  target=${targets[i]}
  processes=1
  (( i < split_from )) || processes=$parts
  for (( part = 1; part <= processes; part++ )); do
    log=$scratch/$target.$part.log
    name=$target
    (( processes == 1 )) || name="$target, process $part of $processes"
    if [[ $(cat "$scratch/$target.$part.status") != 0 ]]; then
      status=1
      echo "$name failed:"
      tail -n 60 "$log"
    else
      echo "$name:"
      grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec)' "$log" || true
    fi
  done
  for reproducer in "$scratch/artifacts/$target-"*; do
    [[ -e $reproducer ]] || continue
    echo "reproducer $(basename "$reproducer") (add it to fuzz/corpus/$target/ with a name that says what it caught):"
    { od -A d -t x1 "$reproducer" || true; } | head -n 200  # a long dump cut by head is no failure
  done
done
exit $status
