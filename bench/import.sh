#!/usr/bin/env bash
# glTF in: a real model exported to GLB (1, 2 and 5 times its frames) and
# imported back into an MD2 file. For each: the import's time against
# copying the bytes it reads and writes (hyperfine, side by side on one
# core with one worker thread, -j 1, on a tmpfs and on the disk the build
# folder is on: the ratio of the median times, and of the fastest runs;
# then the same with the default worker count, every core, both commands
# free to run on any core: "tmpfs*", "disk*"), its machine instructions
# per frame x vertex (callgrind, -j 1; the cost must grow with frames x
# vertices, no faster), its peak resident memory (at -j 1, and at the
# default worker count for the starred rows) against 3 x (input + output)
# + 32 MiB, and the SHA-256 of each output, to compare a change's outputs
# with those before it.
#
#   bench/import.sh [BUILD_DIR] [MODEL.md2]
#
# Defaults: build, and Assimp's faerie.md2 (package assimp-testmodels).
# ROUNDS (default 5) hyperfine calls of RUNS runs (default 20), as
# bench/exchange.sh; CORE the core to run on (default the last one free).
# Needs hyperfine, valgrind and GNU time (/usr/bin/time).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
model="${2:-/usr/share/assimp/models/MD2/faerie.md2}"
runs="${RUNS:-20}"
rounds="${ROUNDS:-5}"
program="$build/md2script"
[ -x "$program" ] || { echo "bench: $program is missing; build first (cmake --build build)" >&2; exit 2; }
[ -f "$model" ] || { echo "bench: $model is missing (apt-get install assimp-testmodels)" >&2; exit 2; }
for tool in hyperfine valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done
. "$root/bench/side_by_side.sh"

work="$(mktemp -d)"
places=()
trap 'rm -rf "$work" "${places[@]}"' EXIT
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
echo "place  frames  GLB bytes  MD2 bytes  import ms  copy ms  ratio  fastest  instructions  per frame x vertex  peak KiB  bound KiB"
hashes=()
for times in 1 2 5; do
  list=()
  for ((k = 0; k < times; ++k)); do list+=("${scripts[@]}"); done
  "$program" --no-wait -o many.md2 "${list[@]}" >/dev/null
  "$program" --no-wait many.md2 -o many.glb 2>/dev/null
  "$program" --no-wait many.glb -o back.md2 >/dev/null 2>&1
  hashes+=("${times}x.md2 $(sha256sum back.md2 | cut -c1-16)")
  frames=$((times * ${#scripts[@]}))
  in=$(size many.glb)
  out=$(size back.md2)
  valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$program" --no-wait -j 1 many.glb -o back.md2 \
    >/dev/null 2>callgrind.log
  count=$(awk '/^summary:/ { print $2 }' callgrind.out)
  /usr/bin/time -f %M -o peak.txt "$program" --no-wait -j 1 many.glb -o back.md2 >/dev/null 2>&1
  peak=$(tail -1 peak.txt)
  /usr/bin/time -f %M -o peak.txt "$program" --no-wait many.glb -o back.md2 >/dev/null 2>&1
  peakJobs=$(tail -1 peak.txt)
  bound=$(( 3 * (in + out) / 1024 + 32 * 1024 ))
  for place in tmpfs disk "tmpfs*" "disk*"; do
    dir=$(placeDir "${place%\*}") || continue
    places+=("$dir")
    # The same bytes copied: the input read and the output written.
    cp many.glb "$dir/many.glb"
    cat many.glb back.md2 >"$dir/copy.src"
    sideBySideAt "$place" "$dir" "$program --no-wait -j 1 many.glb -o back.md2" "$program --no-wait many.glb -o back.md2" \
      "cp copy.src copy.dst"
    used=$peak
    [ "$place" = "${place%\*}" ] || used=$peakJobs
    printf "%-5s  %6d  %9d  %9d  %9s  %7s  %5s  %7s  %12d  %18s  %8d  %9d\n" "$place" "$frames" "$in" "$out" "$first_ms" \
      "$second_ms" "$ratio" "$min_ratio" "$count" "$(ratio "$count" "$((frames * vertices))")" "$used" "$bound"
  done
done
echo
printf 'output %s\n' "${hashes[@]}"
