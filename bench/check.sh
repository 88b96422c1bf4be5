#!/usr/bin/env bash
# Times `md2script --check` against `cat` of the same files: faerie alone,
# the whole set of real test models in one run, and copies of faerie with
# 2 and 5 times its frames, to show the time grows with the file's size.
#
#   bench/check.sh [BUILD_DIR]     (default: build)
#
# Each pair is timed by hyperfine in ROUNDS rounds (default 10) of RUNS runs
# (default 30); a round's ratio is the median of md2script over that of cat,
# and the ratio printed is the median of the rounds. Callgrind then counts
# the checker's instructions per byte of each file, less those of starting
# the program, which a growing file must leave flat.
# Then --info against --check of each real model, and --check of a model
# at 5 times the engine limits, in instructions.
# Needs hyperfine, valgrind and the assimp-testmodels package.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/md2script"
runs="${RUNS:-30}"
rounds="${ROUNDS:-10}"
models=/usr/share/assimp/models/MD2
[ -x "$program" ] || { echo "bench: $program is missing; build first" >&2; exit 2; }
for tool in hyperfine valgrind; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done
[ -f "$models/faerie.md2" ] || { echo "bench: $models/faerie.md2 is missing (assimp-testmodels)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# A little-endian 32-bit word as printf escapes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
word() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }

# faerie with its frames repeated TIMES times: header words 10 (numFrames),
# 15 (ofsGlCmds) and 16 (ofsEnd) follow; the GL list comes after the frames.
grow() {
  local input="$1" times="$2" output="$3"
  local frames ofsFrames frameSize ofsGl end framesBytes
  frames=$(word "$input" 40); ofsFrames=$(word "$input" 56); frameSize=$(word "$input" 16)
  ofsGl=$(word "$input" 60); end=$(word "$input" 64)
  framesBytes=$((frames * frameSize))
  {
    head -c 40 "$input"
    printf "$(le32 $((frames * times)))"
    head -c 60 "$input" | tail -c 16
    printf "$(le32 $((ofsGl + framesBytes * (times - 1))))$(le32 $((end + framesBytes * (times - 1))))"
    head -c "$ofsFrames" "$input" | tail -c +69
    for ((i = 0; i < times; ++i)); do tail -c +$((ofsFrames + 1)) "$input" | head -c "$framesBytes"; done
    tail -c +$((ofsGl + 1)) "$input"
  } >"$output"
}
grow "$models/faerie.md2" 2 faerie_2x.md2
grow "$models/faerie.md2" 5 faerie_5x.md2
# The grown files stay within q2pro's 1024 frames, and check clean under it.
"$program" --check --profile q2pro faerie_5x.md2 >/dev/null || { echo "bench: faerie_5x.md2 does not check clean" >&2; exit 1; }

all=("$models"/*.md2)
results="$work/results.txt"
: >"$results"
# time_pair NAME PROFILE FILE...: rounds of cat FILE... against --check.
time_pair() {
  local name="$1" profile="$2"
  shift 2
  local bytes
  bytes=$(cat "$@" | wc -c)
  for ((round = 1; round <= rounds; ++round)); do
    hyperfine -N -i --style none --warmup 5 --runs "$runs" --export-csv "$work/pair.csv" \
      "cat $*" "$program --check --profile $profile $*" >/dev/null 2>&1
    echo "$name $bytes $(awk -F, 'NR == 2 { c = $4 } NR == 3 { r = $4 } END { print c, r }' "$work/pair.csv")" >>"$results"
  done
}
time_pair faerie quake2 "$models/faerie.md2"
time_pair all-real-models quake2 "${all[@]}"
time_pair faerie-2x q2pro faerie_2x.md2
time_pair faerie-5x q2pro faerie_5x.md2

echo "Wall time: median of $rounds rounds of $runs runs, md2script --check against cat of the same files"
printf '%-18s %10s %9s %9s %7s %9s\n' workload bytes "cat ms" "check ms" ratio "<=3"
awk '
  function median(list, n,    i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && list[j - 1] > list[j]; --j) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
  }
  { if (!($1 in n)) order[++names] = $1; k = ++n[$1]; bytes[$1] = $2; c[$1, k] = $3; r[$1, k] = $4; q[$1, k] = $4 / $3 }
  END {
    for (w = 1; w <= names; ++w) {
      name = order[w]; m = n[name]
      for (k = 1; k <= m; ++k) { a[k] = c[name, k]; b[k] = r[name, k]; d[k] = q[name, k] }
      ratio = median(d, m)
      printf "%-18s %10d %9.3f %9.3f %7.2f %9s\n", name, bytes[name], median(a, m) * 1000, median(b, m) * 1000,
        ratio, ratio <= 3 ? "ok" : "NO"
    }
  }' "$results"

echo
echo "Instructions (callgrind) of --check, less those of --version, per byte checked"
instructions() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected/ { print $NF }'; }
startup=$(instructions "$program" --version)
printf '%-18s %10s %12s %9s\n' file bytes instructions "per byte"
first=() last=()
for file in "$models/faerie.md2" faerie_2x.md2 faerie_5x.md2; do
  count=$(instructions "$program" --check --profile q2pro "$file")
  bytes=$(wc -c <"$file")
  [ ${#first[@]} -eq 0 ] && first=("$bytes" "$count")
  last=("$bytes" "$count")
  awk -v f="$(basename "$file")" -v b="$bytes" -v i="$count" -v s="$startup" \
    'BEGIN { printf "%-18s %10d %12d %9.2f\n", f, b, i - s, (i - s) / b }'
done
# Linear growth: the bytes a larger file adds cost no more each than before.
awk -v b0="${first[0]}" -v i0="${first[1]}" -v b1="${last[0]}" -v i1="${last[1]}" \
  'BEGIN { printf "bytes beyond faerie, up to 5 times its frames: %.2f instructions per byte\n", (i1 - i0) / (b1 - b0) }'

echo
echo "Instructions (callgrind) of --info against --check of the same file (goal: at most 2 times)"
printf '%-18s %12s %12s %7s %6s\n' file check info ratio "<=2"
for file in "$models"/*.md2; do
  check=$(instructions "$program" --check "$file")
  info=$(instructions "$program" --info "$file")
  awk -v f="$(basename "$file")" -v c="$check" -v i="$info" \
    'BEGIN { printf "%-18s %12d %12d %7.2f %6s\n", f, c, i, i / c, i / c <= 2 ? "ok" : "NO" }'
done

# A model five times the engine limits (the torus of bench/run.sh at 5
# times: 9968 vertices, 19936 triangles): its triangle lists sorted and
# compared as packed keys.
generator="$build/md2script_benchgen"
if [ -x "$generator" ]; then
  "$generator" torus 5 limits_5x.txt
  "$program" --no-wait limits_5x.txt >/dev/null
  # It has more vertices than any engine takes: the check fails, as it must.
  count=$(instructions "$program" --check torus.md2 || true)
  echo
  awk -v i="$count" -v b="$(wc -c <torus.md2)" \
    'BEGIN { printf "--check of a model at 5 times the engine limits (%d bytes): %d instructions (goal: at most 25 M) %s\n", b, i, i <= 25000000 ? "ok" : "NO" }'
fi
