#!/usr/bin/env bash
# Exact scripts against plain ones: machine instructions (callgrind) of
# writing every frame of a real model as scripts with and without --exact,
# and of compiling each set back into one model, one worker thread each;
# the exact runs must cost at most 1.3 times the plain ones. Also checks
# that the exact round trip gives the model back byte for byte.
#
#   bench/exact.sh [BUILD_DIR] [MODEL.md2...]
#
# Defaults: build, and Assimp's faerie.md2 and sydney.md2 (package
# assimp-testmodels). Needs valgrind.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
shift || true
models=("$@")
[ ${#models[@]} -gt 0 ] || models=(/usr/share/assimp/models/MD2/faerie.md2 /usr/share/assimp/models/MD2/sydney.md2)
program="$build/md2script"
[ -x "$program" ] || { echo "bench: $program is missing; build first (cmake --build build)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "bench: valgrind is not installed" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# instructions ARGUMENTS...: callgrind's count of instructions of one run.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$program" --no-wait -j 1 "$@" >/dev/null 2>callgrind.log
  awk '/^summary:/ { print $2 }' callgrind.out
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

status=0
printf "%-12s %-22s %14s %14s %6s\n" model run plain exact ratio
for model in "${models[@]}"; do
  [ -f "$model" ] || { echo "bench: $model is missing (apt-get install assimp-testmodels)" >&2; exit 2; }
  name=$(basename "$model" .md2)
  rm -rf plain exact
  plain_out=$(instructions --all-frames -o plain "$model")
  exact_out=$(instructions --all-frames --exact -o exact "$model")
  plain_in=$(instructions -o plain.md2 plain/*.txt)
  exact_in=$(instructions -o exact.md2 exact/*.txt)
  for row in "--all-frames $plain_out $exact_out" "compile $plain_in $exact_in"; do
    set -- $row
    r=$(ratio "$3" "$2")
    printf "%-12s %-22s %14d %14d %6s\n" "$name" "$1" "$2" "$3" "$r"
    awk -v r="$r" 'BEGIN { exit !(r > 1.3) }' && status=1
  done
  cmp -s "$model" exact.md2 || { echo "bench: $name: the exact round trip differs from the model" >&2; status=1; }
done
exit $status
