#!/usr/bin/env bash
# glTF in: a real model exported to GLB (1, 2 and 5 times its frames) and
# imported back into an MD2 file. For each: the import's time against
# copying the bytes it reads and writes (hyperfine, side by side), its
# machine instructions per frame x vertex (callgrind; the cost must grow
# with frames x vertices, no faster), and its peak resident memory against
# 3 x (input + output) + 32 MiB.
#
#   bench/import.sh [BUILD_DIR] [MODEL.md2]
#
# Defaults: build, and Assimp's faerie.md2 (package assimp-testmodels).
# Needs hyperfine, valgrind and GNU time (/usr/bin/time).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
model="${2:-/usr/share/assimp/models/MD2/faerie.md2}"
program="$build/md2script"
[ -x "$program" ] || { echo "bench: $program is missing; build first (cmake --build build)" >&2; exit 2; }
[ -f "$model" ] || { echo "bench: $model is missing (apt-get install assimp-testmodels)" >&2; exit 2; }
for tool in hyperfine valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$model" model.md2
vertices=$(od -An -tu4 -j24 -N4 model.md2 | tr -d ' ')
mkdir frames
"$program" --no-wait --all-frames -o frames model.md2 2>/dev/null
scripts=(frames/*.txt)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
size() { wc -c <"$1"; }

echo "model: $model, ${#scripts[@]} frames of $vertices vertices"
echo
echo "frames  GLB bytes  MD2 bytes  import ms  copy ms  ratio  instructions  per frame x vertex  peak KiB  bound KiB"
for times in 1 2 5; do
  list=()
  for ((k = 0; k < times; ++k)); do list+=("${scripts[@]}"); done
  "$program" --no-wait -o many.md2 "${list[@]}" >/dev/null
  "$program" --no-wait many.md2 -o many.glb 2>/dev/null
  "$program" --no-wait many.glb -o back.md2 >/dev/null 2>&1
  frames=$((times * ${#scripts[@]}))
  in=$(size many.glb)
  out=$(size back.md2)
  # The same bytes copied: the input read and the output written.
  cat many.glb back.md2 >copy.src
  hyperfine -N --warmup 3 --runs 20 --export-json times.json \
    "$program --no-wait many.glb -o back.md2" "cp copy.src copy.dst" >/dev/null 2>&1
  import_ms=$(python3 -c "import json; r=json.load(open('times.json'))['results']; print('%.2f' % (r[0]['mean']*1000))")
  copy_ms=$(python3 -c "import json; r=json.load(open('times.json'))['results']; print('%.2f' % (r[1]['mean']*1000))")
  valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$program" --no-wait many.glb -o back.md2 \
    >/dev/null 2>callgrind.log
  count=$(awk '/^summary:/ { print $2 }' callgrind.out)
  /usr/bin/time -f %M -o peak.txt "$program" --no-wait many.glb -o back.md2 >/dev/null 2>&1
  peak=$(tail -1 peak.txt)
  bound=$(( 3 * (in + out) / 1024 + 32 * 1024 ))
  printf "%6d  %9d  %9d  %9s  %7s  %5s  %12d  %18s  %8d  %9d\n" "$frames" "$in" "$out" "$import_ms" "$copy_ms" \
    "$(ratio "$import_ms" "$copy_ms")" "$count" "$(ratio "$count" "$((frames * vertices))")" "$peak" "$bound"
done
