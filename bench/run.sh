#!/usr/bin/env bash
# Times the built md2script on each benchmark workload against `cp` of the
# same input file, in the same hyperfine run, and prints the ratios of the
# medians, callgrind's instruction count per script byte for the compile at
# the engine limits, and the peak resident memory of every workload.
#
#   bench/run.sh [BUILD_DIR]     (default: build; RUNS=N sets hyperfine's runs)
#
# Needs hyperfine, valgrind and GNU time (/usr/bin/time).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${RUNS:-200}"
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
"$generator" torus 1 limits.txt          # (b) 2000 vertices, 4000 triangles
"$generator" torus 0.1 limits_0.1x.txt   # (e)
"$generator" torus 5 limits_5x.txt       # (e) the largest multiple whose GL list fits 16 bits
"$generator" torus 10 limits_10x.txt     # (e) too large for the file: refused after reading
"$generator" parts 20000 parts.txt       # (c)
"$generator" chain 30 chain.txt          # (d)
"$program" --no-wait limits.txt >/dev/null && mv torus.md2 synthetic_limits.md2

md2_inputs=()
for model in /usr/share/assimp/models/MD2/*.md2; do
  [ -f "$model" ] && cp "$model" "real_$(basename "$model")" && md2_inputs+=("real_$(basename "$model")")
done
md2_inputs+=(synthetic_limits.md2)
if ! "$program" --no-wait "${md2_inputs[0]}" >/dev/null 2>&1; then
  echo "bench: this build does not read MD2 files; MD2 to script is left out" >&2
  md2_inputs=()
fi

size() { stat -c %s "$1"; }
results="$work/results.txt"
: >"$results"

# time NAME INPUT: hyperfine of md2script and cp on INPUT; records the two
# medians in seconds.
time_pair() {
  local name="$1" input="$2"
  hyperfine -N -i --style none --warmup 10 --runs "$runs" --export-csv "$name.csv" \
    "cp $input copy_of_input" "$program --no-wait $input" >/dev/null 2>&1 || true
  local cp_median run_median
  cp_median="$(awk -F, 'NR == 2 { print $4 }' "$name.csv")"
  run_median="$(awk -F, 'NR == 3 { print $4 }' "$name.csv")"
  echo "$name $input $(size "$input") $cp_median $run_median" >>"$results"
}

for input in "${md2_inputs[@]}"; do time_pair "md2:${input%.md2}" "$input"; done
time_pair "b:limits" limits.txt
time_pair "c:parts" parts.txt
time_pair "d:chain" chain.txt
time_pair "e:0.1x" limits_0.1x.txt
time_pair "e:5x" limits_5x.txt
time_pair "e:10x" limits_10x.txt

echo "Wall time, median of $runs runs each, md2script against cp of the same file"
printf '%-30s %10s %10s %10s %8s %8s\n' workload bytes "cp ms" "run ms" ratio target
awk '{
  ratio = $5 / $4
  target = "-"
  if ($1 ~ /^md2:/) target = ratio <= 1.5 ? "<=1.5 ok" : "<=1.5 NO"
  if ($1 == "b:limits") target = ratio <= 3 ? "<=3 ok" : "<=3 NO"
  printf "%-30s %10d %10.3f %10.3f %8.2f %8s\n", $1, $3, $4 * 1000, $5 * 1000, ratio, target
}' "$results"

echo
echo "Growth: wall time per script byte (e), against the engine-limit script (b)"
awk '$1 ~ /^(b:limits|e:)/ { per[$1] = $5 / $3; bytes[$1] = $3 }
  END {
    base = per["b:limits"]
    n = split("e:0.1x b:limits e:5x e:10x", order, " ")
    for (i = 1; i <= n; ++i) {
      k = order[i]
      note = k == "e:10x" ? "  (refused: GL list over 65535 words)" : ""
      printf "%-12s %10d bytes %8.1f ns/byte  %5.2f x the 1x figure%s\n", k, bytes[k], per[k] * 1e9, per[k] / base, note
    }
  }' "$results"

echo
echo "Machine instructions (callgrind), compile of the engine-limit script"
instructions="$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" --no-wait limits.txt 2>&1 >/dev/null |
  awk '/Collected/ { print $NF }')"
startup="$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" --version 2>&1 >/dev/null |
  awk '/Collected/ { print $NF }')"
awk -v i="$instructions" -v s="$startup" -v b="$(size limits.txt)" 'BEGIN {
  printf "%d instructions for %d bytes: %.1f per byte (target 100: %s); start-up alone (--version) %d\n",
    i, b, i / b, i / b <= 100 ? "ok" : "NO", s
}'

echo
echo "Peak resident memory (GNU time), against input plus output size"
printf '%-30s %10s %10s %10s\n' workload "in+out KB" "peak KB" ratio
peak() {
  local name="$1" input="$2" output="$3"
  rm -f "$output"
  local kb
  kb="$( (/usr/bin/time -f %M "$program" --no-wait "$input" 2>&1 >/dev/null || true) | tail -n 1)"
  local out_bytes=0
  [ -f "$output" ] && out_bytes="$(size "$output")"
  awk -v n="$name" -v kb="$kb" -v io="$(( ($(size "$input") + out_bytes) / 1024 ))" \
    'BEGIN { printf "%-30s %10d %10d %10.1f\n", n, io, kb, kb / (io > 0 ? io : 1) }'
}
for input in "${md2_inputs[@]}"; do peak "md2:${input%.md2}" "$input" outscript.txt; done
peak "b:limits" limits.txt torus.md2
peak "c:parts (target 32768 KB)" parts.txt parts.md2
peak "d:chain" chain.txt chain.md2
peak "e:0.1x" limits_0.1x.txt torus.md2
peak "e:5x" limits_5x.txt torus.md2
peak "e:10x" limits_10x.txt torus.md2
kb="$(/usr/bin/time -f %M "$program" --version 2>&1 >/dev/null | tail -n 1)"
echo "start-up alone (--version): $kb KB; cp of the 4 MB script: $(/usr/bin/time -f %M cp parts.txt copy_of_input 2>&1 | tail -n 1) KB"
