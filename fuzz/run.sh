#!/usr/bin/env bash
# Runs the fuzzers of a build side by side, each for SECONDS from its seed
# corpora, and fails when any of them finds a crash, a sanitizer report, a
# broken check, a slow input or a memory blow-up.
#   fuzz/run.sh BUILD_DIR SECONDS [HARNESS...]   (default: every harness built)
# FUZZ_WORKERS=N runs N processes per harness on one shared corpus.
# New inputs and findings go to a fresh directory under /tmp, never into
# the source tree; a finding is printed in base64 so it can be kept as a
# regression file under fuzz/regressions/HARNESS/.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
seconds="$2"
shift 2
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for program in "$build"/fuzz/*_fuzzer; do
    [ -x "$program" ] && harnesses+=("$(basename "$program" _fuzzer)")
  done
fi
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "fuzz/run.sh: no fuzzers in $build/fuzz" >&2
  exit 1
fi

workers="${FUZZ_WORKERS:-1}"
work="$(mktemp -d /tmp/md2script-fuzz-XXXXXX)"
declare -A pids
for name in "${harnesses[@]}"; do
  mkdir -p "$work/$name/corpus" "$work/$name/findings"
  seeds=("$here/corpus/$name")
  [ -d "$here/regressions/$name" ] && seeds+=("$here/regressions/$name")
  [ "$name" = script ] && seeds+=("$here/../examples")
  dict=()
  [ -f "$here/$name.dict" ] && dict=("-dict=$here/$name.dict")
  for ((w = 0; w < workers; w++)); do
    # -timeout: seconds one input may take; -rss_limit_mb: the whole process.
    "$build/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=8192 -print_final_stats=1 "${dict[@]}" -artifact_prefix="$work/$name/findings/" \
      "$work/$name/corpus" "${seeds[@]}" >"$work/$name/log.$w" 2>&1 &
    pids[$name.$w]=$!
  done
done

failed=0
for name in "${harnesses[@]}"; do
  runs=0
  harnessFailed=0
  for ((w = 0; w < workers; w++)); do
    wait "${pids[$name.$w]}"
    status=$?
    log="$work/$name/log.$w"
    units="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    runs=$((runs + ${units:-0}))
    if [ $status -ne 0 ]; then
      harnessFailed=1
      echo "fuzz $name: FAILED (status $status) in worker $w"
      grep -E '^(==[0-9]+==|SUMMARY|[a-z]+ check failed|.*runtime error)' "$log" | head -20
      echo "full log: $log"
    fi
  done
  if [ $harnessFailed -eq 0 ]; then
    echo "fuzz $name: $runs executions in ${seconds}s ($workers process(es)), no finding"
  else
    failed=1
    for finding in "$work/$name/findings"/*; do
      [ -f "$finding" ] || continue
      echo "finding $(basename "$finding") (base64):"
      base64 -w 0 "$finding"
      echo
    done
  fi
done
[ $failed -eq 0 ] && rm -rf "$work"
exit $failed
