#!/usr/bin/env bash
# Builds vorlent.exe and the e2e driver and prints vorlent's figures under
# Wine: idle CPU, repair latency (Win32 and X clipboard), footprint.
# Usage: bash e2e/measure.sh [measure.py options, e.g. --idle 30 --repairs 5000]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v wine >/dev/null && command -v Xvfb >/dev/null && command -v xclip >/dev/null \
  || bash scripts/setup.sh test
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target vorlent vorlent_e2e_driver -j "$(nproc)" >/dev/null
exec python3 e2e/measure.py --vorlent build/mingw/vorlent.exe \
  --driver build/mingw/e2e/vorlent_e2e_driver.exe "$@"
