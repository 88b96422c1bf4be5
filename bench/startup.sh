#!/usr/bin/env bash
# Start-up: wall time of md2script --version against a static hello world
# (bench/hello.cpp, built as md2script_hello), target at most 1.1 times.
# hyperfine times both in ROUNDS rounds (default 10) of RUNS runs each
# (default 300), without a shell; the ratio printed is the median of the
# rounds' ratios of medians, so that a busy spell falls on both alike. Run
# it on a quiet machine.
#
#   bench/startup.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${RUNS:-300}"
rounds="${ROUNDS:-10}"
program="$build/md2script"
hello="$build/md2script_hello"
for tool in "$program" "$hello"; do
  [ -x "$tool" ] || { echo "bench: $tool is missing; build first (cmake --build build)" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "bench: hyperfine is not installed" >&2; exit 2; }
file "$program" | grep -q "static" || echo "bench: $program is not linked statically" >&2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for ((round = 1; round <= rounds; ++round)); do
  hyperfine -N --style none --warmup 20 --runs "$runs" --export-csv "$work/times.csv" \
    "$hello" "$program --version" >/dev/null 2>&1
  awk -F, 'NR == 2 { h = $4 } NR == 3 { m = $4 } END { print h, m, m / h }' "$work/times.csv" >>"$work/rounds.txt"
done
sort -n -k3 "$work/rounds.txt" | awk -v n="$rounds" '
  { h[NR] = $1; m[NR] = $2; r[NR] = $3 }
  END {
    k = int((n + 1) / 2)
    printf "hello world %.3f ms, md2script --version %.3f ms: %.3f times (median of %d rounds; target 1.1: %s)\n",
      h[k] * 1000, m[k] * 1000, r[k], n, r[k] <= 1.1 ? "ok" : "NO"
  }'
