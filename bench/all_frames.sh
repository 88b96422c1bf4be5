#!/usr/bin/env bash
# --all-frames against its floor: a plain program (bench/floor_all_frames.cpp,
# built as md2script_floor) that reads the model and writes the same scripts
# with a hand formatter and plain writes. Checks that both write the same
# bytes for every frame, then prints callgrind's instructions of each and
# their ratio (target: at most 2), and strace's system calls of the whole
# run per script written (target: at most 8), all with one worker thread
# (-j 1), as the floor runs; the last column counts the calls again with the
# default worker count (the cores the process may use), where starting the
# threads and handing work between them (futex) come on top.
#
#   bench/all_frames.sh [BUILD_DIR] [MODEL.md2 ...]
#
# Defaults: build, and Assimp's faerie.md2 and sydney.md2 (package
# assimp-testmodels). Needs valgrind and strace.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
shift || true
models=("$@")
[ ${#models[@]} -gt 0 ] || models=(/usr/share/assimp/models/MD2/faerie.md2 /usr/share/assimp/models/MD2/sydney.md2)
program="$build/md2script"
floor="$build/md2script_floor"
for tool in "$program" "$floor"; do
  [ -x "$tool" ] || { echo "bench: $tool is missing; build first (cmake --build build)" >&2; exit 2; }
done
for tool in valgrind strace; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$@" >/dev/null 2>callgrind.log </dev/null
  awk '/^summary:/ { print $2 }' callgrind.out
}

# system_calls [OPTIONS...]: the system calls of one --all-frames run of
# model.md2 into a new folder, every thread counted.
system_calls() {
  rm -rf calls
  strace -c -f -o strace.txt "$program" --no-wait "$@" --all-frames -o calls model.md2 >/dev/null 2>&1 </dev/null
  awk '$NF == "total" { print $4 }' strace.txt
}

printf '%-12s %7s %14s %14s %6s %14s %16s\n' model scripts md2script floor ratio "calls/script" "with $(nproc) cores"
status=0
for model in "${models[@]}"; do
  [ -f "$model" ] || { echo "bench: $model is missing (apt-get install assimp-testmodels)" >&2; exit 2; }
  cp "$model" model.md2
  rm -rf ours floor calls && mkdir floor
  "$program" --no-wait -j 1 --all-frames -o ours model.md2 2>/dev/null </dev/null
  "$floor" model.md2 floor
  if ! diff -r ours floor >/dev/null; then
    echo "bench: $model: the floor's scripts differ from md2script's" >&2
    status=1
    continue
  fi
  scripts=$(ls ours | wc -l)
  rm -rf ours floor && mkdir floor
  ours=$(instructions "$program" --no-wait -j 1 --all-frames -o ours model.md2)
  theirs=$(instructions "$floor" model.md2 floor)
  calls=$(system_calls -j 1)
  threaded=$(system_calls)
  printf '%-12s %7d %14d %14d %6.2f %14.2f %16.2f\n' "$(basename "$model")" "$scripts" "$ours" "$theirs" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')" \
    "$(awk -v a="$calls" -v b="$scripts" 'BEGIN { print a / b }')" \
    "$(awk -v a="$threaded" -v b="$scripts" 'BEGIN { print a / b }')"
done
exit $status
