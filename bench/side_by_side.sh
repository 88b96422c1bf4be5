# Sourced by the benchmarks that time a command against `cp` of the same
# bytes. Needs hyperfine and python3.

# placeDir tmpfs|disk: a new folder on a tmpfs (/dev/shm), or on the disk
# the build folder is on; fails for a tmpfs the machine does not have.
placeDir() {
  case "$1" in
    tmpfs)
      [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] || return 1
      mktemp -d -p /dev/shm ;;
    disk) mktemp -d -p "$build" ;;
  esac
}

# The core both commands of sideBySide run on (taskset, where the machine
# has it), so that other work on a busy machine moves neither between
# cores: CORE, else the last core this shell may use.
pinned=()
if command -v taskset >/dev/null; then
  core="${CORE:-$(taskset -pc $$ 2>/dev/null | sed 's/.*: //; s/.*[,-]//')}"
  [ -n "$core" ] && pinned=(taskset -c "$core")
fi

# sideBySide DIR FIRST SECOND: both commands timed in DIR by hyperfine in
# `rounds` rounds of `runs` runs each, on one core; sets first_ms and
# second_ms (the median of the rounds' medians), ratio (the median of the
# rounds' ratios of those medians), and min_ratio (the fastest run of the
# first over the fastest of the second, which a busy machine slows least).
sideBySide() {
  local dir="$1" first="$2" second="$3" r
  local results=()
  for ((r = 0; r < rounds; ++r)); do
    (cd "$dir" && "${pinned[@]}" hyperfine -N --warmup 3 --runs "$runs" --export-json "round$r.json" \
      -n first "$first" -n second "$second" >/dev/null 2>&1)
    results+=("$dir/round$r.json")
  done
  read -r first_ms second_ms ratio min_ratio < <(python3 - "${results[@]}" <<'PY'
import json, statistics, sys
firsts, seconds, ratios, fastest = [], [], [], {"first": [], "second": []}
for name in sys.argv[1:]:
    results = json.load(open(name))["results"]
    r = {x["command"]: x["median"] for x in results}
    for x in results:
        fastest[x["command"]].append(x["min"])
    firsts.append(r["first"] * 1000)
    seconds.append(r["second"] * 1000)
    ratios.append(r["first"] / r["second"])
print("%.2f %.2f %.2f %.2f" % (statistics.median(firsts), statistics.median(seconds), statistics.median(ratios),
                               min(fastest["first"]) / min(fastest["second"])))
PY
)
}

# sideBySideAt PLACE DIR ONE ALL SECOND: sideBySide of ONE (the command on
# one worker thread) against SECOND on the one core, or where PLACE ends
# in "*" of ALL (the default worker count) with neither command pinned.
sideBySideAt() {
  local place="$1" dir="$2" one="$3" all="$4" second="$5"
  if [ "$place" = "${place%\*}" ]; then
    sideBySide "$dir" "$one" "$second"
  else
    local held=("${pinned[@]}")
    pinned=()
    sideBySide "$dir" "$all" "$second"
    pinned=("${held[@]}")
  fi
}
