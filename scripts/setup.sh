#!/usr/bin/env bash
# Installs on a Debian machine what vorlent needs, with apt-get; does nothing
# when all is present.
#   setup.sh run    building vorlent.exe and running it under Wine, on your
#                   display or on a virtual one
#   setup.sh test   that, and what the tests add: the host toolchain and test
#                   libraries, sanitizer and fuzzing runtime, valgrind,
#                   screenshots and a system tray host for the Wine tests
# Without an argument it installs the test set.
set -euo pipefail

run_packages=(
  cmake make python3
  g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
  wine wine64 xvfb xclip xdotool x11-utils
)
test_packages=(
  "${run_packages[@]}"
  g++ libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev valgrind
  imagemagick trayer copyq
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
    || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
