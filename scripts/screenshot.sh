#!/usr/bin/env bash
# Makes docs/screenshot.png from the real program under Xvfb: a list of hybrids of several tiers
# loaded from the command line, and the blender beside it previewing the blend of two Ferrites
# dragged into it with the mouse. Needs no display of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" --target quorrin-hybrids >/dev/null
program=${QRN_BUILD_DIR:-$root/build}/ui/quorrin-hybrids
out=${1:-$root/docs/screenshot.png}
mkdir -p "$(dirname "$out")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Scores and marks as the program computes them for these aspects; the last Ferrite's Con lies
# above its kind's bounds.
cat >"$work/inventory.hybrids" <<'JSON'
{"Hybrids":[{"HybridID":5,"CY":941,"Quantity":340,"Status":1,"Aspects":{"Con":978,"Den":448,"Mal":807,"Rea":120,"Res":135}},{"HybridID":0,"CY":779,"Quantity":1200,"Status":0,"Aspects":{"Con":428,"Den":848,"Mal":767,"Rea":114,"Res":100}},{"HybridID":6,"CY":601,"Quantity":85,"Status":1,"Aspects":{"Con":94,"Den":793,"Mal":77,"Rea":380,"Res":712}},{"HybridID":2,"CY":451,"Quantity":460,"Status":0,"Aspects":{"Con":772,"Den":652,"Mal":77,"Rea":349,"Res":54}},{"HybridID":8,"CY":268,"Quantity":2500,"Status":0,"Aspects":{"Con":326,"Den":599,"Mal":45,"Rea":48,"Res":698}},{"HybridID":3,"CY":109,"Quantity":75,"Status":1,"Aspects":{"Con":21,"Den":555,"Mal":288,"Rea":642,"Res":31}},{"HybridID":1,"CY":25,"Quantity":10,"Status":0,"Aspects":{"Con":17,"Den":260,"Mal":543,"Rea":0,"Res":619}},{"HybridID":5,"CY":721,"Quantity":40,"Status":2,"Aspects":{"Con":990,"Den":400,"Mal":700,"Rea":60,"Res":90}}]}
JSON
# Both windows where the picture wants them, through the program's own settings file.
printf ';Automatically generated file. DO NOT MODIFY!!!\r\n\r\n[frmQRNMain]\r\nLeft=12\r\nTop=12\r\n\r\n[frmBlender]\r\nLeft=586\r\nTop=12\r\n' \
  >"$work/settings.ini"

cat >"$work/drive.sh" <<'DRIVE'
set -euo pipefail
openbox >/dev/null 2>&1 &
sleep 1
"$PROGRAM" inventory.hybrids &
pid=$!
find_window() {
  for _ in $(seq 50); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.2
  done
  echo "screenshot: no window \"$1\"" >&2
  exit 1
}
# Presses at a point of a window's client area, moves in steps (a drag starts only after the
# mouse has travelled) and lets go at a point of another window.
drag() {
  xdotool mousemove --window "$1" "$2" "$3" mousedown 1
  for step in 4 8 16 32; do xdotool mousemove_relative -- "$step" 0; sleep 0.05; done
  xdotool mousemove --window "$4" "$5" "$6"; sleep 0.2
  xdotool mousemove_relative -- 2 2; sleep 0.2
  xdotool mouseup 1; sleep 0.5
}
main=$(find_window 'Quorrin Hybrids')
sleep 1
xdotool mousemove --window "$main" 451 499 click 1 # Blend
blender=$(find_window 'Hybrid Blender')
sleep 1
# The grid starts sorted by kind name: rows 22 pixels high under a 22-pixel heading; the two
# Ferrites are the fifth and sixth rows.
row_y() { echo $((16 + 22 + 22 * $1 + 11)); }
drag "$main" 60 "$(row_y 4)" "$blender" 48 128 # the better Ferrite into the upper input
drag "$main" 60 "$(row_y 5)" "$blender" 48 240 # the marked one into the lower input
xdotool mousemove 1 1
sleep 1
import -window root "$SHOT"
kill "$pid"
DRIVE
(cd "$work" && PROGRAM=$program SHOT=$work/screen.png \
  xvfb-run -a -s '-screen 0 1200x600x24' bash "$work/drive.sh")
# Only the two windows and a margin: crop to what is not the empty screen.
convert "$work/screen.png" -trim -bordercolor black -border 8 "$out"
echo "wrote $out"
