#!/bin/sh
# The Windows program writes the same bytes as the Linux one: the real
# models (faerie.md2 and sydney.md2 from Assimp's test models) converted,
# every frame written as scripts, the scripts compiled back one by one and
# as one animated model, checked and described, drawn with their skins,
# exported as glTF and OBJ and imported back, each run's files and standard
# output compared byte for byte. A feature one program lacks shows as a
# difference. Reports end lines with each
# system's own line end, so those are compared with the CR LF of Windows
# taken for LF.
# Usage: same_bytes.sh LINUX_PROGRAM WINE_RUN WINDOWS_PROGRAM
set -eu
linux=$1 wine_run=$2 windows=$3
models=
for dir in /usr/share/assimp-testmodels/models/MD2 /usr/share/assimp/models/MD2; do
  [ -f "$dir/faerie.md2" ] && models="$dir/faerie.md2 $dir/sydney.md2" && break
done
if [ -z "$models" ]; then
  echo "Assimp's test models not found (install assimp-testmodels): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
failed=0

# Runs the command in both folders; `exact` runs must succeed, `report`
# compares standard output with line ends made alike, and standard error is
# always compared so.
both() {
  kind=$1
  shift
  status=0
  (cd "$work/linux" && "$linux" "$@" >out 2>err) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "status $status" >>"$work/linux/err"
    # A conversion that fails on both systems proves nothing.
    if [ "$kind" = exact ]; then
      echo "FAILED on Linux: md2script $*"
      cat "$work/linux/err"
      failed=1
    fi
  fi
  (cd "$work/windows" && "$wine_run" "$windows" "$@" >out 2>err) || echo "status $?" >>"$work/windows/err"
  if [ "$kind" = report ]; then
    tr -d '\r' <"$work/windows/out" >"$work/windows/out.lf" && mv "$work/windows/out.lf" "$work/windows/out"
  fi
  # Messages end in each system's own line end.
  tr -d '\r' <"$work/windows/err" >"$work/windows/err.lf" && mv "$work/windows/err.lf" "$work/windows/err"
  if ! diff -r "$work/linux" "$work/windows" >/dev/null; then
    echo "DIFFERENT: md2script $*"
    diff -r "$work/linux" "$work/windows" | head -20
    failed=1
  fi
}

for model in $models; do
  name=$(basename "$model" .md2)
  skin=$(ls "$(dirname "$model")/$name"*.bmp 2>/dev/null | head -n 1)
  cp "$model" "$work/linux/$name.md2"
  cp "$model" "$work/windows/$name.md2"
  if [ -n "$skin" ]; then
    cp "$skin" "$work/linux/$name-skin.bmp"
    cp "$skin" "$work/windows/$name-skin.bmp"
  fi
  both exact --no-wait "$name.md2"
  both exact --no-wait -o "$name-7.txt" "$name.md2" 7
  both exact --no-wait --all-frames -o "$name-frames" "$name.md2"
  both exact --no-wait -o "$name-7.md2" "$name-7.txt"
  # Every frame's script compiled back into one animated model.
  frames=$(cd "$work/linux" && ls "$name-frames"/*.txt)
  # shellcheck disable=SC2086
  both exact --no-wait -o "$name-back.md2" $frames
  both exact --no-wait -o "$name-back-shared.md2" --shared-box $frames
  both report --check "$name.md2" "$name-back.md2"
  both report --info "$name-back.md2"
  both report --check --json "$name-7.md2"
  both exact --no-wait --preview "$name-preview.png" --uv "$name-uv.png" ${skin:+--skin "$name-skin.bmp"} "$name.md2" 40
  both exact --no-wait --preview "$name-wire.png" --wire "$name-back.md2" 3
  both exact --no-wait --uv "$name-uv3.png" --scale 3 "$name-7.txt"
  both exact --no-wait -o "$name.glb" ${skin:+--skin "$name-skin.bmp"} "$name.md2"
  both exact --no-wait -o "$name.gltf" "$name-back.md2"
  both exact --no-wait -o "$name-7.obj" ${skin:+--skin "$name-skin.bmp"} "$name.md2" 7
  both exact --no-wait --all-frames --obj -o "$name-objs" "$name.md2"
  # And back: glTF (every animation) and OBJ poses into MD2 files.
  both exact --no-wait -o "$name-from-glb.md2" "$name.glb"
  both exact --no-wait -o "$name-from-gltf.txt" "$name.gltf"
  objs=$(cd "$work/linux" && ls "$name-objs"/*.obj | head -n 20)
  # shellcheck disable=SC2086
  both exact --no-wait -o "$name-from-obj.md2" $objs
done
if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "same bytes from both programs: $(find "$work/linux" -type f | wc -l) files"
