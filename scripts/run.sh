#!/usr/bin/env bash
# Builds vorlent.exe and runs it under Wine, installing first (apt-get) only
# what that needs. With an X display ($DISPLAY) it runs there, in your Wine
# prefix ($WINEPREFIX, else ~/.wine), and repairs that desktop's clipboard
# until you choose Quit from its tray menu. Without one it starts a private
# virtual display and Wine prefix, shows one repair through the X clipboard,
# quits vorlent through its tray menu and removes both.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh run

cmake --preset mingw >/dev/null
cmake --build --preset mingw --target vorlent -j "$(nproc)"
exe=$PWD/build/mingw/vorlent.exe
echo "run: built $exe ($(stat -c %s "$exe") bytes)"

if [ -n "${DISPLAY:-}" ]; then
  prefix=${WINEPREFIX:-$HOME/.wine}
  echo "run: starting vorlent on display $DISPLAY in the Wine prefix $prefix"
  [ -d "$prefix" ] || echo "run: (Wine makes that prefix first; it stays for your next run)"
  echo "run: choose Quit in vorlent's tray menu to end it"
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Mono or Gecko installer dialogs when Wine makes the prefix.
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  set +e
  wine "$exe"
  code=$?
  echo "run: vorlent ended with exit code $code"
  exit $code
fi

# No display: a private one, with its own Wine prefix, removed afterwards.
state=$(mktemp -d "${TMPDIR:-/tmp}/vorlent-run.XXXXXX")
export WINEPREFIX=$state/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb=""
cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$state"
}
trap cleanup EXIT
echo "run: no X display; making a private one with the Wine prefix $WINEPREFIX (about 15 s)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$state/display" ] && break
  sleep 0.1
done
export DISPLAY=:$(head -n 1 "$state/display")
wineboot -i >"$state/wineboot.log" 2>&1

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
repaired=https://example.com/a/very/long/path/that/a/mail/program/wrapped/at/the/margin?q=1
copy() { printf '%s' "$before" | xclip -selection clipboard -t UTF8_STRING -i; }
# A read that is on its way while the selection changes hands can go
# unanswered, and xclip would wait for it forever: each read gets 2 s.
paste() { timeout 2 xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null || true; }
wait_repair() { # SECONDS: until the clipboard holds the repaired URL
  local until=$((SECONDS + $1))
  while [ $SECONDS -lt $until ]; do
    after=$(paste)
    [ "$after" = "$repaired" ] && return 0
    sleep 0.1
  done
  return 1
}
copy
echo "run: put on the X clipboard:"
printf '%s\n' "$before" | sed 's/^/    | /'
after=""
if ! wait_repair 10; then
  # Wine now and then never hands an X copy to the program that reads it
  # right after the change; the next copy goes through.
  echo "run: no repair within 10 s; copying once more"
  copy
  wait_repair 10 || true
fi
echo "run: read back from the X clipboard:"
printf '%s\n' "$after" | sed 's/^/    | /'
[ "$after" = "$repaired" ] || echo "run: that is not the repaired URL" >&2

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
[ "$after" = "$repaired" ] || exit 1
exit $code
