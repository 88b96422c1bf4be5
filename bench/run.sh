#!/usr/bin/env bash
# Times the built md2script on each benchmark workload against `cp` of the
# same input file and prints the ratios, callgrind's instruction count per
# script byte for compiles of the torus at the engine limits and at other
# sizes, and the peak resident memory of every workload.
#
#   bench/run.sh [BUILD_DIR]     (default: build)
#
# Each pair is timed by hyperfine in ROUNDS rounds (default 10) of RUNS
# runs of each command (default 20); a round's ratio is the median wall time of
# md2script over that of cp, and the ratio printed is the median of the
# rounds, so a slow spell of a busy machine falls on both commands alike.
# Needs hyperfine, valgrind and GNU time (/usr/bin/time).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${RUNS:-20}"
rounds="${ROUNDS:-10}"
program="$build/md2script"
generator="$build/md2script_benchgen"
for tool in "$program" "$generator"; do
  [ -x "$tool" ] || { echo "bench: $tool is missing; build first (cmake --build build)" >&2; exit 2; }
done
for tool in hyperfine valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Workloads: scripts written by the generator, and MD2 files.
"$generator" torus 1 limits.txt          # 2000 vertices, 4000 triangles
"$generator" torus 0.1 limits_0.1x.txt
"$generator" torus 5 limits_5x.txt       # the largest multiple whose GL list fits 16 bits
"$generator" torus 10 limits_10x.txt     # too large for the file: refused after reading
"$generator" parts 20000 parts.txt       # many small sub-models
"$generator" chain 30 chain.txt          # recalls under nested scopes
"$program" --no-wait limits.txt >/dev/null && mv torus.md2 synthetic_limits.md2
printf 'x' >one_byte

md2_inputs=()
for model in /usr/share/assimp/models/MD2/*.md2; do
  [ -f "$model" ] && cp "$model" "real_$(basename "$model")" && md2_inputs+=("real_$(basename "$model")")
done
md2_inputs+=(synthetic_limits.md2)

size() { stat -c %s "$1"; }
results="$work/results.txt"
: >"$results"

# time_pair NAME INPUT [ARGUMENTS]: hyperfine rounds of `cp INPUT` and of
# md2script on ARGUMENTS (default: --no-wait INPUT); one line per round with
# the two medians in seconds.
time_pair() {
  local name="$1" input="$2"
  local arguments="${3:---no-wait $2}"
  for ((round = 1; round <= rounds; ++round)); do
    hyperfine -N -i --style none --warmup 5 --runs "$runs" --export-csv "$name.csv" \
      "cp $input copy_of_input" "$program $arguments" >/dev/null 2>&1
    echo "$name $(size "$input") $(awk -F, 'NR == 2 { c = $4 } NR == 3 { r = $4 } END { print c, r }' "$name.csv")" >>"$results"
  done
}

time_pair "start-up:--version" one_byte --version
for input in "${md2_inputs[@]}"; do time_pair "md2:${input%.md2}" "$input"; done
time_pair "limits" limits.txt
time_pair "parts" parts.txt
time_pair "chain" chain.txt
time_pair "limits_0.1x" limits_0.1x.txt
time_pair "limits_5x" limits_5x.txt
time_pair "limits_10x" limits_10x.txt

# Per workload: the median over the rounds of the ratio, of each median
# time, and of md2script's time per input byte.
summary="$work/summary.txt"
awk '
  function median(list, n,    i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && list[j - 1] > list[j]; --j) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
  }
  { if (!($1 in n)) order[++names] = $1; k = ++n[$1]; bytes[$1] = $2
    cp[$1, k] = $3; run[$1, k] = $4; ratio[$1, k] = $4 / $3 }
  END {
    for (w = 1; w <= names; ++w) {
      name = order[w]; m = n[name]
      for (k = 1; k <= m; ++k) { a[k] = cp[name, k]; b[k] = run[name, k]; c[k] = ratio[name, k] }
      print name, bytes[name], median(a, m), median(b, m), median(c, m)
    }
  }' "$results" >"$summary"

echo "Wall time: median of $rounds rounds of $runs runs each, md2script against cp of the same file"
printf '%-28s %10s %9s %9s %7s %10s\n' workload bytes "cp ms" "run ms" ratio target
awk '{
  target = "-"
  if ($1 ~ /^md2:/) target = $5 <= 1.5 ? "<=1.5 ok" : "<=1.5 NO"
  if ($1 == "limits") target = $5 <= 3 ? "<=3 ok" : "<=3 NO"
  printf "%-28s %10d %9.3f %9.3f %7.2f %10s\n", $1, $2, $3 * 1000, $4 * 1000, $5, target
}' "$summary"

echo
echo "Machine instructions (callgrind) per script byte, compiles of the torus at 0.1, 1, 5 and 10 times the engine limits"
count_instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" "$@" 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }'
}
startup="$(count_instructions --version)"
for input in limits_0.1x.txt limits.txt limits_5x.txt limits_10x.txt; do
  echo "${input%.txt} $(size "$input") $(count_instructions --no-wait "$input")"
done >growth.txt
awk -v s="$startup" '
  { name[NR] = $1; bytes[NR] = $2; ins[NR] = $3; if ($1 == "limits") one = NR; if ($1 == "limits_5x") five = NR }
  END {
    for (i = 1; i <= NR; ++i) {
      note = name[i] == "limits_10x" ? "  (refused: its GL list needs more than 65535 words)" : ""
      target = name[i] == "limits" ? (ins[i] / bytes[i] <= 50 ? "  target 50: ok" : "  target 50: NO") : ""
      printf "%-12s %9d bytes %11d instructions %6.1f per byte%s%s\n", name[i], bytes[i], ins[i], ins[i] / bytes[i], target, note
    }
    printf "bytes beyond 1x, 1x to 5x: %.1f instructions per byte; start-up alone (--version): %d\n",
      (ins[five] - ins[one]) / (bytes[five] - bytes[one]), s
  }' growth.txt

# CPU cycles count only while a command runs, so a busy machine moves them
# less than wall time; perf is optional, and a machine (or a virtual one)
# without a cycle counter reports none.
echo
if ! command -v perf >/dev/null; then
  echo "CPU cycles: perf is not installed"
elif ! perf stat -x, -e cycles true 2>&1 >/dev/null | awk -F, '/cycles/ && $1 ~ /^[0-9]+$/ && $1 > 0 { found = 1 } END { exit !found }'; then
  echo "CPU cycles: this machine has no cycle counter that perf can read"
else
  echo "CPU cycles (perf stat, user and kernel, mean of $runs runs), md2script against cp"
  cycles() {
    perf stat -x, -r "$runs" -e cycles "$@" 2>&1 >/dev/null | awk -F, '/cycles/ { print $1 }'
  }
  for pair in "md2:synthetic_limits synthetic_limits.md2" "limits limits.txt"; do
    set -- $pair
    awk -v n="$1" -v c="$(cycles cp "$2" copy_of_input)" -v r="$(cycles "$program" --no-wait "$2")" \
      'BEGIN { printf "%-28s cp %10d  md2script %10d  ratio %5.2f\n", n, c, r, r / c }'
  done
fi

echo
echo "Peak resident memory (GNU time), against input plus output size"
printf '%-28s %10s %10s %8s\n' workload "in+out KB" "peak KB" ratio
peak() {
  local name="$1" input="$2" output="$3" kb out_bytes=0
  rm -f "$output"
  kb="$( (/usr/bin/time -f %M "$program" --no-wait "$input" 2>&1 >/dev/null || true) | tail -n 1)"
  [ -f "$output" ] && out_bytes="$(size "$output")"
  awk -v n="$name" -v kb="$kb" -v io="$(( ($(size "$input") + out_bytes) / 1024 ))" \
    'BEGIN { printf "%-28s %10d %10d %8.1f\n", n, io, kb, kb / (io > 0 ? io : 1) }'
}
for input in "${md2_inputs[@]}"; do peak "md2:${input%.md2}" "$input" outscript.txt; done
peak "limits" limits.txt torus.md2
peak "parts (target 32768 KB)" parts.txt parts.md2
peak "chain" chain.txt chain.md2
peak "limits_0.1x" limits_0.1x.txt torus.md2
peak "limits_5x" limits_5x.txt torus.md2
peak "limits_10x" limits_10x.txt torus.md2
echo "start-up alone (--version): $(/usr/bin/time -f %M "$program" --version 2>&1 >/dev/null | tail -n 1) KB;" \
  "cp of the 4 MB script: $(/usr/bin/time -f %M cp parts.txt copy_of_input 2>&1 | tail -n 1) KB"
