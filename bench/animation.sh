#!/usr/bin/env bash
# Animated models: machine instructions (callgrind) per script byte for
# writing every frame of a real model as scripts against converting one
# frame, and for compiling 50, 100 and 200 frame scripts back into one
# model (the cost must grow with frames x vertices, no faster), with the
# peak resident memory of each compile against the scripts' total size.
#
#   bench/animation.sh [BUILD_DIR] [MODEL.md2]
#
# Defaults: build, and Assimp's faerie.md2 (package assimp-testmodels).
# Needs valgrind and GNU time (/usr/bin/time).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
model="${2:-/usr/share/assimp/models/MD2/faerie.md2}"
program="$build/md2script"
[ -x "$program" ] || { echo "bench: $program is missing; build first (cmake --build build)" >&2; exit 2; }
[ -f "$model" ] || { echo "bench: $model is missing (apt-get install assimp-testmodels)" >&2; exit 2; }
for tool in valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$model" model.md2

# instructions ARGUMENTS...: callgrind's count of instructions of one run.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$program" --no-wait "$@" >/dev/null 2>callgrind.log
  awk '/^summary:/ { print $2 }' callgrind.out
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
bytes() { cat "$@" | wc -c; }

one=$(instructions model.md2 0)
one_bytes=$(bytes outscript.txt)
mkdir frames
all=$(instructions --all-frames -o frames model.md2)
all_bytes=$(bytes frames/*.txt)
frames=$(ls frames | wc -l)
echo "model: $model, $frames frames"
echo "one frame to a script:   $one instructions, $one_bytes bytes: $(ratio "$one" "$one_bytes") per byte written"
echo "--all-frames:            $all instructions, $all_bytes bytes: $(ratio "$all" "$all_bytes") per byte written"

# The compiles: the first N scripts, taken round the frames again where N
# is more than the model has.
scripts=(frames/*.txt)
vertices=$(od -An -tu4 -j24 -N4 model.md2 | tr -d ' ')
echo
echo "frames  script bytes  instructions  per script byte  per frame x vertex  peak KiB  (2 x scripts + 32 MiB)"
for n in 50 100 200; do
  list=()
  for ((i = 0; i < n; ++i)); do list+=("${scripts[i % ${#scripts[@]}]}"); done
  total=$(bytes "${list[@]}")
  count=$(instructions -o back.md2 "${list[@]}")
  /usr/bin/time -f %M -o peak.txt "$program" --no-wait -o back.md2 "${list[@]}" >/dev/null
  peak=$(tail -1 peak.txt)
  bound=$(( (2 * total) / 1024 + 32 * 1024 ))
  printf "%6d  %12d  %12d  %15s  %18s  %8d  %d\n" "$n" "$total" "$count" "$(ratio "$count" "$total")" \
    "$(ratio "$count" "$((n * vertices))")" "$peak" "$bound"
done
