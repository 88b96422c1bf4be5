#!/usr/bin/env bash
# Counts the instructions of the picture runs on Assimp's faerie, with its
# skin (faerie2.bmp) and without, and of --version against a static hello
# world, then times the same runs with hyperfine.
#
#   bench/pictures.sh [BUILD_DIR]     (default: build)
#
# Callgrind's counts do not depend on how busy the machine is; the wall
# times do, and are the minimum and median of RUNS runs (default 200).
# Needs valgrind, hyperfine, g++ and the assimp-testmodels package.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
program="$build/md2script"
runs="${RUNS:-200}"
models=/usr/share/assimp/models/MD2
[ -x "$program" ] || { echo "bench: $program is missing; build first" >&2; exit 2; }
for tool in hyperfine valgrind g++; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done
[ -f "$models/faerie.md2" ] || { echo "bench: $models/faerie.md2 is missing (assimp-testmodels)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '#include <cstdio>\nint main() { std::puts("hello"); }\n' >hello.cpp
g++ -O2 -static-pie hello.cpp -o hello

model="$models/faerie.md2"
skin="$models/faerie2.bmp"
runs_to_count=(
  "--preview p.png --skin $skin $model"
  "--preview p.png $model"
  "--uv u.png --scale 4 --skin $skin $model"
  "--uv u.png --scale 4 $model"
)

instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *//p'
}

echo "linking: $(ldd "$program" 2>&1 | head -1 | sed 's/^[[:space:]]*//')"
echo "instructions (callgrind):"
for arguments in "${runs_to_count[@]}"; do
  # shellcheck disable=SC2086
  printf '  %12s  md2script %s\n' "$(instructions "$program" --no-wait $arguments)" "${arguments//$models\//}"
done
printf '  %12s  md2script --version\n' "$(instructions "$program" --version)"
printf '  %12s  static hello world\n' "$(instructions ./hello)"

echo "wall time (hyperfine, $runs runs: min, median):"
commands=("./hello" "$program --version")
for arguments in "${runs_to_count[@]}"; do commands+=("$program --no-wait $arguments"); done
hyperfine -N -w 10 -r "$runs" --export-json times.json "${commands[@]}" >/dev/null 2>&1
python3 - "$models/" <<'PY'
import json, statistics, sys
for result in json.load(open("times.json"))["results"]:
    times = sorted(result["times"])
    name = result["command"].replace(sys.argv[1], "").split("/")[-1]
    print("  %7.2f ms %7.2f ms  %s" % (times[0] * 1e3, statistics.median(times) * 1e3, name))
PY
