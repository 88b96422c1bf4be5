#!/usr/bin/env bash
# Worker threads: wall time of -j 1 against -j 2 on two cores (taskset -c
# 0,1) and -j 8 on eight (taskset -c 0-7) for
#  - --all-frames of a model of 1,980 frames (faerie's 198, ten times over,
#    compiled into one model), targets 1.7 and 4 times;
#  - the compile of those 1,980 scripts into one model;
#  - --check and --info of 3,000 files (copies of faerie.md2 and sydney.md2),
#    target 1.7 times on two cores;
#  - with strace, the system calls of --all-frames of the 1,980 frames per
#    file written, every thread counted, with one thread and with the
#    default worker count (target: at most 8).
# Every threaded run is first compared with the one-thread run, byte for
# byte (outputs, standard output, standard error).
#
#   bench/threads.sh [BUILD_DIR]      RUNS (default 5) runs of each
#
# Run it on a quiet machine: the figures are wall times.
#
# Works in a folder on /dev/shm where there is one, so that the disk does
# not decide the figures. Needs hyperfine and taskset.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${RUNS:-5}"
program="$build/md2script"
models=/usr/share/assimp/models/MD2
[ -x "$program" ] || { echo "bench: $program is missing; build first (cmake --build build)" >&2; exit 2; }
[ -f "$models/faerie.md2" ] || { echo "bench: $models/faerie.md2 is missing (apt-get install assimp-testmodels)" >&2; exit 2; }
for tool in hyperfine taskset; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 2; }
done
cores=$(nproc)
[ "$cores" -ge 8 ] || echo "bench: only $cores cores; the 8-core figures are left out" >&2

base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work="$(mktemp -d "$base/md2script-threads.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# The inputs: 1,980 scripts and their model, 3,000 model files.
"$program" --no-wait -j 1 --all-frames -o one "$models/faerie.md2" 2>/dev/null
mkdir scripts
for ((copy = 0; copy < 10; ++copy)); do
  for script in one/*.txt; do cp "$script" "scripts/${copy}_$(basename "$script")"; done
done
"$program" --no-wait -j 1 -o big.md2 scripts/*.txt >/dev/null
mkdir files
for ((i = 0; i < 1500; ++i)); do
  cp "$models/faerie.md2" "files/f$i.md2"
  cp "$models/sydney.md2" "files/s$i.md2"
done

# The inputs are named relative to the work folder: hyperfine runs each
# command line as one argument, and the system takes no argument longer
# than 128 KiB, which the 3,000 files' full names pass.
# same JOBS ARGUMENTS...: the run with -j JOBS, in a folder of its own
# (where the inputs are reached under the same names), writes what -j 1
# writes.
same() {
  local jobs="$1"
  shift
  rm -rf a b && mkdir a b
  for folder in a b; do ln -s ../scripts ../files ../big.md2 "$folder"; done
  (cd a && "$program" --no-wait -j 1 "$@" >../one.out 2>../one.err) || true
  (cd b && "$program" --no-wait -j "$jobs" "$@" >../many.out 2>../many.err) || true
  rm a/scripts a/files a/big.md2 b/scripts b/files b/big.md2
  if ! cmp -s one.out many.out || ! cmp -s one.err many.err || ! diff -r -q a b >/dev/null; then
    echo "bench: -j $jobs $* differs from -j 1" >&2
    exit 1
  fi
  rm -rf a b
}

# speedup NAME CORES JOBS ARGUMENTS...: the shortest wall time of -j 1
# over that of -j JOBS, both on the cores CORES (the shortest, since other
# work on a shared machine only ever adds to a run's time).
speedup() {
  local name="$1" cpus="$2" jobs="$3"
  shift 3
  same "$jobs" "$@"
  local quoted="$*"
  if ! hyperfine -N --style none --warmup 1 --runs "$runs" --prepare 'rm -rf out back.md2' --export-csv times.csv \
    "taskset -c $cpus $program --no-wait -j 1 $quoted" "taskset -c $cpus $program --no-wait -j $jobs $quoted" \
    >hyperfine.out 2>&1; then
    echo "bench: hyperfine failed on $name:" >&2
    tail -n 5 hyperfine.out >&2
    exit 1
  fi
  awk -F, -v name="$name" -v cpus="$cpus" -v jobs="$jobs" '
    NR == 2 { one = $(NF - 1) } NR == 3 { many = $(NF - 1) }  # min, counted from the end: a command holds commas
    END { printf "%-34s cores %-5s  -j 1 %8.1f ms  -j %-2s %8.1f ms  %5.2f times\n", name, cpus, one * 1000, jobs, many * 1000, one / many }' times.csv
}

# speedups NAME ARGUMENTS...: on two cores, and on eight where there are.
speedups() {
  speedup "$1" 0,1 2 "${@:2}"
  if [ "$cores" -ge 8 ]; then speedup "$1" 0-7 8 "${@:2}"; fi
}

speedups "--all-frames, 1,980 frames" --all-frames -o out big.md2
speedups "compile of 1,980 scripts" -o back.md2 scripts/*.txt
speedups "--check of 3,000 files" --check files/*.md2
speedups "--info of 3,000 files" --info files/*.md2

# calls_per_file OPTIONS...: the system calls of one --all-frames run of
# the 1,980 frames into a new folder, over the files it writes.
calls_per_file() {
  rm -rf calls
  strace -c -f -o strace.txt "$program" --no-wait "$@" --all-frames -o calls big.md2 >/dev/null 2>&1 </dev/null
  awk -v files="$(ls calls | wc -l)" '$NF == "total" { printf "%.2f", $4 / files }' strace.txt
}
if command -v strace >/dev/null; then
  printf '%-34s -j 1 %6s per file  default (-j %s) %6s per file\n' "system calls, --all-frames" \
    "$(calls_per_file -j 1)" "$cores" "$(calls_per_file)"
else
  echo "bench: strace is not installed; the system calls are left out" >&2
fi
exit 0
