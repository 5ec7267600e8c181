#!/usr/bin/env bash
# Builds vorlent.exe and runs it under Wine. With an X display ($DISPLAY) it
# runs there and repairs that desktop's clipboard until you choose Quit from
# its tray menu; without one it starts a private virtual display, shows one
# repair through the X clipboard, and quits vorlent through its tray menu.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in cmake x86_64-w64-mingw32-g++ wine wineserver Xvfb xclip xdotool xwininfo python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    bash scripts/setup.sh
    break
  fi
done

cmake --preset mingw >/dev/null
cmake --build --preset mingw --target vorlent -j "$(nproc)"
exe=$PWD/build/mingw/vorlent.exe
echo "run: built $exe ($(stat -c %s "$exe") bytes)"

if [ -n "${DISPLAY:-}" ]; then
  echo "run: starting vorlent on display $DISPLAY; choose Quit in its tray menu to end it"
  export WINEDEBUG=${WINEDEBUG:--all}
  set +e
  wine "$exe"
  code=$?
  echo "run: vorlent ended with exit code $code"
  exit $code
fi

# No display: a private one, with its own Wine prefix, removed afterwards.
state=$(mktemp -d "${TMPDIR:-/tmp}/vorlent-run.XXXXXX")
cleanup() {
  python3 e2e/desktop.py stop "$state" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap cleanup EXIT
echo "run: no X display; making a private one with a fresh Wine prefix (about 15 s)"
python3 e2e/desktop.py start "$state"
eval "$(python3 e2e/desktop.py env "$state")"

wine "$exe" &
vorlent=$!

# Wait (bounded) for vorlent's icon: Wine shows its own tray window for it.
tray=""
for _ in $(seq 100); do
  if xwininfo -name "Wine System Tray" 2>/dev/null | grep -q IsViewable; then
    tray=$(xwininfo -name "Wine System Tray")
    break
  fi
  sleep 0.1
done
if [ -z "$tray" ]; then
  echo "run: vorlent's tray icon did not appear" >&2
  exit 1
fi
x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$tray")
y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$tray")
before=$'  https://example.com/a/very/long/path/that/a/mail/program/\nwrapped/at/the/margin?q=1'
printf '%s' "$before" | xclip -selection clipboard -t UTF8_STRING -i
echo "run: put on the X clipboard:"
printf '%s\n' "$before" | sed 's/^/    | /'
after=""
for _ in $(seq 100); do
  after=$(xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null || true)
  [ "$after" != "$before" ] && break
  sleep 0.1
done
echo "run: read back from the X clipboard:"
printf '%s\n' "$after" | sed 's/^/    | /'

echo "run: choosing Quit from vorlent's tray menu"
xdotool mousemove $((x + 10)) $((y + 10)) click 3
sleep 0.5 # the menu opens on the press; give it time to take the keyboard
xdotool key q
for _ in $(seq 100); do
  kill -0 $vorlent 2>/dev/null || break
  sleep 0.1
done
set +e
if kill -0 $vorlent 2>/dev/null; then
  echo "run: vorlent did not quit; ending it" >&2
  kill $vorlent
fi
wait $vorlent
code=$?
echo "run: vorlent ended with exit code $code"
exit $code
