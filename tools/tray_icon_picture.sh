#!/bin/sh
# Makes docs/tray-icon.png: vorlent.exe's tray icon as Wine's system tray shows
# it, switched on (left) and off (right), from screenshots on a virtual display.
# usage: tools/tray_icon_picture.sh BUILD/vorlent.exe OUTPUT.png
# Needs wine, xvfb, xdotool, x11-utils and imagemagick.
set -eu

if [ -z "${TRAY_PICTURE_INSIDE:-}" ]; then
    [ $# -eq 2 ] || { echo "usage: $0 vorlent.exe output.png" >&2; exit 2; }
    export TRAY_PICTURE_INSIDE=1
    exec xvfb-run -a -s '-screen 0 1024x768x24' "$0" "$@"
fi

exe=$1
out=$2
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

wineboot -i >/dev/null 2>&1
wine "$exe" &

# Wine's own tray window appears when the first icon is added.
tray=
for _ in $(seq 1 100); do
    tray=$(xwininfo -root -tree 2>/dev/null | awk '/"Wine System Tray"/ {print $1; exit}')
    [ -n "$tray" ] && break
    sleep 0.1
done
[ -n "$tray" ] || { echo "no Wine System Tray window appeared" >&2; exit 1; }
sleep 1 # let the tray paint
geometry=$(xwininfo -id "$tray" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
set -- $geometry
x=$1
y=$2

# The first icon fills the tray's first 20x20 cell.
import -window root -crop "20x20+$x+$y" +repage "$work/on.png"
# A double click switches the watching off; wait until the picture changes.
xdotool mousemove $((x + 10)) $((y + 10)) click --repeat 2 --delay 80 1
changed=
for _ in $(seq 1 50); do
    import -window root -crop "20x20+$x+$y" +repage "$work/off.png"
    if ! cmp -s "$work/on.png" "$work/off.png" &&
        [ "$(compare -metric AE "$work/on.png" "$work/off.png" null: 2>&1 || true)" != 0 ]; then
        changed=1
        break
    fi
    sleep 0.1
done
[ -n "$changed" ] || { echo "the icon did not change after a double click" >&2; exit 1; }
sleep 0.5 # one more paint, in case the change was caught half-drawn
import -window root -crop "20x20+$x+$y" +repage "$work/off.png"

convert "$work/on.png" -size 4x20 xc:'#808080' "$work/off.png" +append \
    -filter point -resize 400% -strip "PNG8:$out"
echo "wrote $out"
