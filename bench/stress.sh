#!/usr/bin/env bash
# Stress cases: wall time and peak memory of the converter on inputs far
# larger or deeper than real models, measured with /usr/bin/time -v
# (Debian package "time"). Every input is made here, in a temporary
# directory that is removed at the end.
#   bench/stress.sh [PROGRAM]     (default: build/md2script)
set -euo pipefail
program="$(realpath "${1:-build/md2script}")"
[ -x /usr/bin/time ] || { echo "bench/stress.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
work="$(mktemp -d /tmp/md2script-stress-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"

fan='glMethod fan
0 0 0 0 0
1 0 0 8 0
0 1 0 0 8'

# 100,000 sub-models of one fan each; the last is the model.
awk -v fan="$fan" 'BEGIN {
  print "MetaSkinSize 8 8\nMetaOutput subs.md2"
  for (i = 0; i < 100000; i++) printf "mdlSub m%d\n{\n%s\n}\n", i, fan
}' > subs.txt

# One line of 100 MB: a vertex line whose numbers are 100 MB of blanks apart.
{
  printf 'MetaSkinSize 8 8\nMetaOutput line.md2\nmdlSub a\n{\nglMethod fan\n0'
  head -c 100000000 /dev/zero | tr '\0' ' '
  printf '0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n'
} > line.txt

# Ten million sub-models with names of 21 characters: 300 MB of mdlSub
# lines, which must stay under 1.5 times their size and 32 MB.
awk -v fan="$fan" 'BEGIN {
  print "MetaSkinSize 8 8\nMetaOutput many.md2"
  for (i = 0; i < 10000000; i++) printf "mdlSub name_of_parts_%08d\n", i
  printf "{\n%s\n}\n", fan
}' > many.txt

# Ten million sub-models with names of 8 characters: 160 MB of 16-byte
# lines, bound by the same 1.5 times their size and 32 MB.
awk -v fan="$fan" 'BEGIN {
  print "MetaSkinSize 8 8\nMetaOutput short.md2"
  for (i = 0; i < 10000000; i++) printf "mdlSub s%07d\n", i
  printf "{\n%s\n}\n", fan
}' > short.txt

# Lines of 1 GB: blanks inside a vertex line, a number of 1 GB of digits,
# and one unknown word; each compiles or fails in a few MB, the error line
# quoted from the file.
{
  printf 'MetaSkinSize 8 8\nMetaOutput blanks.md2\nmdlSub a\n{\nglMethod fan\n0'
  head -c 1000000000 /dev/zero | tr '\0' ' '
  printf '0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n'
} > blanks.txt
{ printf 'MetaSkinSize 8 8\n'; head -c 1000000000 /dev/zero | tr '\0' '7'; printf '\n'; } > digits.txt
{ printf 'MetaSkinSize 8 8\n'; head -c 1000000000 /dev/zero | tr '\0' 'w'; printf '\n'; } > word.txt

# Names of 1 GB: a MetaFrameName and a MetaOutput line (the compile keeps
# 16 bytes of the one, and refuses the other as no file name), and a 1 GB
# mdlRecall name that is no sub-model (its error quotes 1,000 bytes).
{ printf 'MetaSkinSize 8 8\nMetaFrameName '; head -c 1000000000 /dev/zero | tr '\0' 'f'; printf '\nmdlSub a\n{\n%s\n}\n' "$fan"; } > framename.txt
{ printf 'MetaSkinSize 8 8\nMetaOutput '; head -c 1000000000 /dev/zero | tr '\0' 'o'; printf '\nmdlSub a\n{\n%s\n}\n' "$fan"; } > outname.txt
{ printf 'MetaSkinSize 8 8\nmdlSub a\n{\nmdlRecall '; head -c 1000000000 /dev/zero | tr '\0' 'r'; printf '\n}\n'; } > recall.txt

# A chain of 30 recalls, each sub-model turning the previous one and adding
# a fan: s29 holds 30 fans.
awk -v fan="$fan" 'BEGIN {
  print "MetaSkinSize 8 8\nMetaOutput chain.md2"
  printf "mdlSub s0\n{\n%s\n}\n", fan
  for (i = 1; i < 30; i++) printf "mdlSub s%d\n{\nmxRotate z 12\nmxOffset 0 0 1\nmdlRecall s%d\n%s\n}\n", i, i - 1, fan
}' > chain.txt

# The same chain with two recalls a step: it doubles until the script
# limit refuses it.
awk -v fan="$fan" 'BEGIN {
  print "MetaSkinSize 8 8\nMetaOutput doubling.md2"
  printf "mdlSub s0\n{\n%s\n}\n", fan
  for (i = 1; i < 30; i++) printf "mdlSub s%d\n{\nmdlRecall s%d\n{\nmxOffset 1 0 0\nmdlRecall s%d\n}\n}\n", i, i - 1, i - 1
}' > doubling.txt

# A torus at the engine limits: 32 rings of 64 vertices (2048) closed both
# ways by 32 strips of 130 vertices, 4096 triangles.
awk 'BEGIN {
  pi = atan2(0, -1)
  print "MetaSkinSize 256 256\nMetaOutput torus.md2\nmdlSub torus\n{"
  for (r = 0; r < 32; r++) {
    print "glMethod strip"
    for (k = 0; k <= 64; k++) {
      for (side = 0; side < 2; side++) {
        ring = (r + side) % 32; seg = k % 64
        a = 2 * pi * ring / 32; b = 2 * pi * seg / 64
        x = (40 + 12 * cos(a)) * cos(b); y = (40 + 12 * cos(a)) * sin(b); z = 12 * sin(a)
        printf "%.4f %.4f %.4f %d %d\n", x, y, z, 4 * k, 8 * (r + side)
      }
    }
  }
  print "}"
}' > torus.txt

measure() {
  local name="$1"
  shift
  local status=0
  /usr/bin/time -v "$program" --no-wait "$@" >out.log 2>time.log || status=$?
  local wall rss
  wall="$(sed -n 's/^.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.log)"
  rss="$(sed -n 's/^.*Maximum resident set size (kbytes): //p' time.log)"
  local result="exit $status"
  # grep stops at its first line, which may cut the writer short: no failure.
  [ $status -ne 0 ] && result="$result: $({ head -c 120 out.log; echo; cat time.log; } | grep -a -m1 -v '^\s*$' | tr -d '\r' | cut -d: -f2- || true)"
  printf '%-44s %10s %9s KiB  %s\n' "$name" "$wall" "$rss" "$result"
}

printf '%-44s %10s %13s  %s\n' "case" "wall" "peak RSS" "result"
measure "100,000 mdlSub blocks ($(du -h subs.txt | cut -f1))" subs.txt
measure "one 100 MB line" line.txt
measure "10,000,000 mdlSub lines ($(du -h many.txt | cut -f1))" many.txt
rm -f many.txt
measure "10,000,000 short mdlSub lines ($(du -h short.txt | cut -f1))" short.txt
rm -f short.txt
measure "a line of 1 GB of blanks" blanks.txt
measure "a 1 GB number alone on a line" digits.txt
measure "a 1 GB unknown word" word.txt
rm -f blanks.txt digits.txt word.txt
measure "a 1 GB MetaFrameName" framename.txt
measure "a 1 GB MetaOutput" outname.txt
measure "a 1 GB mdlRecall name" recall.txt
rm -f outname.txt recall.txt
# Four poses of 200 MB, each with a frame name of 200 MB, compiled together.
for i in 1 2 3 4; do
  { printf 'MetaSkinSize 8 8\nMetaFrameName '; head -c 200000000 /dev/zero | tr '\0' "$i"; printf '\nmdlSub a\n{\n%s\n}\n' "$fan"; } > "pose$i.txt"
done
rm -f framename.txt
measure "four 200 MB poses with 200 MB frame names" -o poses.md2 pose1.txt pose2.txt pose3.txt pose4.txt
rm -f pose1.txt pose2.txt pose3.txt pose4.txt
measure "chain of 30 recalls" chain.txt
measure "30 recalls doubling to the script limit" doubling.txt
measure "torus, 2048 vertices, 4096 triangles" torus.txt
counts() { tr -d '\r' <out.log | awk '/numVertices|numTris|numGlCmds/ {printf "%s %s  ", $1, $2}'; }
torusCounts="$(counts)"
measure "  its MD2 file back to a script" torus.md2
mv outscript.txt torus_back.txt
measure "  and that script back to MD2" torus_back.txt
printf 'torus compiled:    %s\ntorus round trip:  %s\n' "$torusCounts" "$(counts)"
