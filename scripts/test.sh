#!/usr/bin/env bash
# Runs every test of vorlent: the hosted suites (plain and with sanitizers),
# the text tests under valgrind, a bounded fuzzing run, the Windows build
# checks and the end-to-end tests of vorlent.exe under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test
jobs=${JOBS:-$(nproc)} # JOBS=N to share the machine

for preset in host host-asan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== text tests under valgrind memcheck"
bash tests/text/valgrind.sh build/host

echo "== fuzzing the text engine (${FUZZ_SECONDS:-60} s a target)"
bash fuzz/run.sh "${FUZZ_SECONDS:-60}"

echo "== mingw"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
ctest --preset mingw
