#!/usr/bin/env bash
# Builds vorlent.exe and the minimal tray program, installs CopyQ when it is
# missing, and runs bench/latency_compare.py: vorlent beside CopyQ, a polling
# shell loop and xclip alone, on a private display. About 8 minutes.
# Usage: bash bench/latency_compare.sh [latency_compare.py options]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
if ! command -v copyq >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -q --no-install-recommends copyq
fi
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target vorlent minimal_tray -j "$(nproc)" >/dev/null
exec python3 bench/latency_compare.py --vorlent build/mingw/vorlent.exe \
  --minimal-tray build/mingw/bench/minimal_tray.exe "$@"
