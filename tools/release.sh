#!/bin/sh
# Makes the release files in OUT (default: release/):
#   md2script-VERSION-windows-x86_64.zip  md2script.exe (one file, nothing to
#       install), README, the language reference, the examples, the licence;
#   md2script-VERSION-linux-x86_64.tar.gz  a statically linked md2script, its
#       manual page and the same documents.
# Both programs are built afresh from this source (in OUT/build-*): the
# Windows one with MinGW-w64 (cmake/mingw-w64.cmake), the Linux one linked
# with -static-pie. VERSION is the program's own --version, which must agree
# with the version in CMakeLists.txt.
set -eu
cd "$(dirname "$0")/.."
out=${1:-release}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=$(nproc 2>/dev/null || echo 4)
[ "$jobs" -gt 8 ] && jobs=8

version=$(sed -n 's/^project(md2script VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

cmake -S . -B "$out/build-linux" -DCMAKE_BUILD_TYPE=Release -DMD2SCRIPT_TESTS=OFF \
  "-DCMAKE_EXE_LINKER_FLAGS=-static-pie -s" >/dev/null
cmake --build "$out/build-linux" -j"$jobs" --target md2script >/dev/null
cmake -S . -B "$out/build-windows" -DCMAKE_BUILD_TYPE=Release -DMD2SCRIPT_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_EXE_LINKER_FLAGS=-s >/dev/null
cmake --build "$out/build-windows" -j"$jobs" --target md2script >/dev/null

said=$("$out/build-linux/md2script" --version)
if [ "$said" != "md2script $version" ]; then
  echo "release.sh: the program says \"$said\", CMakeLists.txt says $version" >&2
  exit 1
fi
if ! file "$out/build-linux/md2script" | grep -q "static-pie linked\|statically linked"; then
  echo "release.sh: the Linux program is not statically linked" >&2
  exit 1
fi

# The documents both archives carry.
documents() {
  dest=$1
  mkdir -p "$dest/examples"
  cp README.md "$dest/"
  cp docs/script-language.md "$dest/"
  cp examples/* "$dest/examples/"
  cp LICENSE "$dest/"
}
# Every archive carries the licence: without it there is no release.
if [ ! -f LICENSE ]; then
  echo "release.sh: no LICENSE file in the source" >&2
  exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

windows=md2script-$version-windows-x86_64
documents "$stage/$windows"
cp "$out/build-windows/md2script.exe" "$stage/$windows/"
rm -f "$out/$windows.zip"
(cd "$stage" && zip -qr -X "$out/$windows.zip" "$windows")

linux=md2script-$version-linux-x86_64
documents "$stage/$linux"
cp "$out/build-linux/md2script" "$stage/$linux/"
cp md2script.1 "$stage/$linux/"
tar -C "$stage" --owner=0 --group=0 --sort=name -czf "$out/$linux.tar.gz" "$linux"

echo "$out/$windows.zip"
echo "$out/$linux.tar.gz"
