#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan; build-fuzz/) and runs each one.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# SECONDS (default 30) is each target's time. The working corpus of a target is kept in
# build-fuzz/corpus/<target>/ and grows from run to run; it starts from the target's seeds.
# Fails when any target finds a crash, a leak, undefined behaviour, a slow input or one that runs
# out of memory; the input is saved in build-fuzz/artifacts/<target>/. Every run's executions are
# added to build-fuzz/fuzz-runs.tsv (target, seconds, executions, date).
# LUMBRA_FUZZ_PARALLEL (default 1) runs that many targets at once.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true
jobs="${LUMBRA_JOBS:-$(nproc)}"
parallel="${LUMBRA_FUZZ_PARALLEL:-1}"

scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

build=build-fuzz
manifest="$build/fuzz/targets.tsv"
mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"
touch "$build/fuzz-runs.tsv"

# Copies the seeds (files, or every file below a folder) into the working corpus under their
# content hash, as libFuzzer names its own inputs.
seed_corpus() {
  local corpus="$1" seeds="$2" seed file
  mkdir -p "$corpus"
  IFS=';' read -ra list <<<"$seeds"
  for seed in "${list[@]}"; do
    [ -e "$seed" ] || continue
    while IFS= read -r -d '' file; do
      cp -n "$file" "$corpus/$(sha1sum <"$file" | cut -c1-40)"
    done < <(find "$seed" -type f -print0)
  done
}

run_target() {
  local name="$1" program="$2" seeds="$3" env="$4"
  local corpus="$build/corpus/$name" artifacts="$build/artifacts/$name/" log="$build/logs/$name.log"
  seed_corpus "$corpus" "$seeds"
  mkdir -p "$artifacts"
  local -a environment=()
  [ -n "$env" ] && IFS=';' read -ra environment <<<"$env"
  local status=0
  env "${environment[@]}" ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -malloc_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf '%s\t%s\t%s\t%s\n' "$name" "$seconds" "${runs:-0}" "$(date -u +%FT%TZ)" >>"$build/fuzz-runs.tsv"
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $name FAILED (status $status), input in $artifacts; last lines of $log:"
    tail -40 "$log"
    return 1
  fi
  echo "fuzz: $name ok, ${runs:-0} executions in ${seconds} s"
}

selected=("$@")
failed=0
pids=()
while IFS=$'\t' read -r name program seeds env; do
  [ -n "$name" ] || continue
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " == *" $name "* ]]; then continue; fi
  run_target "$name" "$program" "$seeds" "$env" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done <"$manifest"
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

echo "fuzz: executions so far, per target (build-fuzz/fuzz-runs.tsv):"
awk -F'\t' '{s[$1]+=$2; r[$1]+=$3} END {for (t in s) printf "  %-40s %8d s %12d executions\n", t, s[t], r[t]}' \
  "$build/fuzz-runs.tsv" | sort
exit "$failed"
