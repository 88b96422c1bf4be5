#!/usr/bin/env bash
# glTF export: the time to write faerie (198 frames) as a GLB file against
# `cp` of a file as large as the bytes the export reads and writes, timed
# side by side by hyperfine; the same at 2 and 5 times the frames, with the
# time per frame x vertex (it must stay flat); and the peak resident memory
# of each export against 3 x (input + output) + 32 MiB. With valgrind,
# callgrind's instruction count of each export too, which a busy machine
# does not blur.
#
#   bench/exchange.sh [BUILD_DIR] [MODEL.md2]
#
# Defaults: build, and Assimp's faerie.md2 (package assimp-testmodels).
# RUNS (default 30) runs of each command per hyperfine call. Needs
# hyperfine and GNU time (/usr/bin/time).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
model="${2:-/usr/share/assimp/models/MD2/faerie.md2}"
runs="${RUNS:-30}"
program="$build/md2script"
[ -x "$program" ] || { echo "bench: $program is missing; build first (cmake --build build)" >&2; exit 2; }
[ -f "$model" ] || { echo "bench: $model is missing (apt-get install assimp-testmodels)" >&2; exit 2; }
for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$model" 1x.md2

# The larger models: the frames' scripts compiled 2 and 5 times over into
# one model (the frames' names repeat, so their groups do too).
mkdir frames
"$program" --no-wait --all-frames -o frames 1x.md2 2>/dev/null
scripts=(frames/*.txt)
for k in 2 5; do
  list=()
  for ((i = 0; i < k; ++i)); do list+=("${scripts[@]}"); done
  "$program" --no-wait -o "${k}x.md2" "${list[@]}" >/dev/null
done

size() { stat -c %s "$1"; }
# median_ms EXPORT_JSON NAME: the median of a command's runs, in ms.
median_ms() {
  python3 -c 'import json,sys
r = json.load(open(sys.argv[1]))["results"]
print("%.3f" % (1000 * [x for x in r if x["command"] == sys.argv[2]][0]["median"]))' "$1" "$2"
}

echo "model: $model"
echo
printf '%-5s %7s %9s %11s %10s %8s %7s %16s %10s %12s %13s %s\n' scale frames vertices "read+write" "export ms" "cp ms" \
  ratio "ns/frame/vertex" "peak KiB" "(bound KiB)" instructions "per frame x v"
for k in 1 2 5; do
  input="${k}x.md2"
  "$program" --no-wait "$input" -o out.glb 2>/dev/null
  frames=$(od -An -tu4 -j40 -N4 "$input" | tr -d ' ')
  vertices=$(od -An -tu4 -j24 -N4 "$input" | tr -d ' ')
  moved=$(( $(size "$input") + $(size out.glb) ))
  head -c "$moved" /dev/urandom >same_bytes
  hyperfine -N --warmup 3 --runs "$runs" --export-json times.json \
    -n export "$program --no-wait $input -o out.glb" \
    -n cp "cp same_bytes copy" >/dev/null 2>&1
  export_ms=$(median_ms times.json export)
  cp_ms=$(median_ms times.json cp)
  /usr/bin/time -f %M -o peak.txt "$program" --no-wait "$input" -o out.glb 2>/dev/null
  peak=$(tail -1 peak.txt)
  bound=$(( 3 * moved / 1024 + 32 * 1024 ))
  count=-
  per=-
  if command -v valgrind >/dev/null; then
    valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$program" --no-wait "$input" -o out.glb \
      >/dev/null 2>&1
    count=$(awk '/^summary:/ { print $2 }' callgrind.out)
    per=$(awk -v c="$count" -v f="$frames" -v v="$vertices" 'BEGIN { printf "%.0f", c / (f * v) }')
  fi
  printf '%-5s %7s %9s %11s %10s %8s %7s %16s %10s %12s %13s %s\n' "${k}x" "$frames" "$vertices" "$moved" "$export_ms" \
    "$cp_ms" \
    "$(awk -v a="$export_ms" -v b="$cp_ms" 'BEGIN { printf "%.2f", a / b }')" \
    "$(awk -v t="$export_ms" -v f="$frames" -v v="$vertices" 'BEGIN { printf "%.1f", t * 1e6 / (f * v) }')" \
    "$peak" "($bound)" "$count" "$per"
done
