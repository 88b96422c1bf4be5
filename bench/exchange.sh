#!/usr/bin/env bash
# glTF export: the time to write faerie (198 frames) as a GLB file against
# `cp` of a file as large as the bytes the export reads and writes, timed
# side by side by hyperfine, on a tmpfs (/dev/shm) and on the disk the
# build folder is on, on one core with one worker thread (-j 1), then with
# the default worker count, every core, both commands free to run on any
# core ("tmpfs*", "disk*"); the same at 2 and 5 times the frames, with the time
# per frame x vertex (it must stay flat); the peak resident memory of each
# export (at -j 1, and at the default worker count for the starred rows)
# against 3 x (input + output) + 32 MiB; and the SHA-256 of each output,
# to compare a change's outputs with those before it. With valgrind,
# callgrind's instruction count of each export at -j 1 too, which a busy
# machine does not blur.
#
#   bench/exchange.sh [BUILD_DIR] [MODEL.md2]
#
# Defaults: build, and Assimp's faerie.md2 (package assimp-testmodels).
# ROUNDS (default 5) hyperfine calls of RUNS runs (default 20) of each
# command, both on one core (CORE, default the last one free): a round's
# ratio is the median export over the median cp, the ratio printed the
# median of the rounds, so that a slow spell of a busy machine falls on
# both alike; "fastest" is the fastest export over the fastest cp. Needs
# hyperfine and GNU time (/usr/bin/time).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
model="${2:-/usr/share/assimp/models/MD2/faerie.md2}"
runs="${RUNS:-20}"
rounds="${ROUNDS:-5}"
program="$build/md2script"
[ -x "$program" ] || { echo "bench: $program is missing; build first (cmake --build build)" >&2; exit 2; }
[ -f "$model" ] || { echo "bench: $model is missing (apt-get install assimp-testmodels)" >&2; exit 2; }
for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done
. "$root/bench/side_by_side.sh"

work="$(mktemp -d)"
places=()
trap 'rm -rf "$work" "${places[@]}"' EXIT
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

echo "model: $model"
echo
printf '%-6s %-5s %7s %9s %11s %10s %8s %7s %7s %16s %10s %12s %13s %s\n' place scale frames vertices "read+write" "export ms" \
  "cp ms" ratio fastest "ns/frame/vertex" "peak KiB" "(bound KiB)" instructions "per frame x v"
for k in 1 2 5; do
  input="${k}x.md2"
  "$program" --no-wait "$input" -o out.glb 2>/dev/null
  frames=$(od -An -tu4 -j40 -N4 "$input" | tr -d ' ')
  vertices=$(od -An -tu4 -j24 -N4 "$input" | tr -d ' ')
  moved=$(( $(size "$input") + $(size out.glb) ))
  /usr/bin/time -f %M -o peak.txt "$program" --no-wait -j 1 "$input" -o out.glb 2>/dev/null
  peak=$(tail -1 peak.txt)
  /usr/bin/time -f %M -o peak.txt "$program" --no-wait "$input" -o out.glb 2>/dev/null
  peakJobs=$(tail -1 peak.txt)
  bound=$(( 3 * moved / 1024 + 32 * 1024 ))
  count=-
  per=-
  if command -v valgrind >/dev/null; then
    valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$program" --no-wait -j 1 "$input" -o out.glb \
      >/dev/null 2>&1
    count=$(awk '/^summary:/ { print $2 }' callgrind.out)
    per=$(awk -v c="$count" -v f="$frames" -v v="$vertices" 'BEGIN { printf "%.0f", c / (f * v) }')
  fi
  hashes+=("${k}x.glb $(sha256sum out.glb | cut -c1-16)")
  for place in tmpfs disk "tmpfs*" "disk*"; do
    dir=$(placeDir "${place%\*}") || continue
    places+=("$dir")
    cp "$input" "$dir/in.md2"
    head -c "$moved" /dev/urandom >"$dir/same_bytes"
    sideBySideAt "$place" "$dir" "$program --no-wait -j 1 in.md2 -o out.glb" "$program --no-wait in.md2 -o out.glb" \
      "cp same_bytes copy"
    used=$peak
    [ "$place" = "${place%\*}" ] || used=$peakJobs
    printf '%-6s %-5s %7s %9s %11s %10s %8s %7s %7s %16s %10s %12s %13s %s\n' "$place" "${k}x" "$frames" "$vertices" "$moved" \
      "$first_ms" "$second_ms" "$ratio" "$min_ratio" \
      "$(awk -v t="$first_ms" -v f="$frames" -v v="$vertices" 'BEGIN { printf "%.1f", t * 1e6 / (f * v) }')" \
      "$used" "($bound)" "$count" "$per"
  done
done
echo
printf 'output %s\n' "${hashes[@]}"
