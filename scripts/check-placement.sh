#!/usr/bin/env bash
# Starts the real program again and again under Xvfb with openbox, each time from a prepared
# settings.ini, and checks where its windows open and what it writes back at exit.
# Not part of CI: it needs a window manager and takes a while.
#
#   scripts/check-placement.sh [repetitions] [case ...]     (default 10 of every case)
#   BUSY=1 scripts/check-placement.sh ...    keeps the test suite running beside it meanwhile
#
# Needs xvfb, openbox, xdotool and x11-utils (scripts/install-deps.sh lists them).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QRN_BUILD_DIR:-$root/build}
program=$build/ui/quorrin-hybrids

if [ -z "${QRN_PLACEMENT_INNER:-}" ]; then
  [ -x "$program" ] || { echo "build the program first ($program)" >&2; exit 2; }
  export QRN_PLACEMENT_INNER=1
  exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$@"
fi

reps=${1:-10}
shift || true
only=("$@")

work=$(mktemp -d)
openbox >/dev/null 2>&1 &
wm=$!
busy=
cleanup() {
  [ -n "$busy" ] && kill -- "-$busy" 2>/dev/null
  kill "$wm" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
sleep 1

if [ -n "${BUSY:-}" ]; then
  # Its own process group, so that it can be ended as a whole.
  setsid bash -c "cd '$build' && while :; do QT_QPA_PLATFORM=offscreen ctest --parallel $(nproc) >/dev/null 2>&1; done" &
  busy=$!
fi

# The visible window with that exact title, waited for.
window_id() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# "left top width height" of the window's outer rectangle, frame included.
outer_of() {
  local info ext ax ay rx ry w h l r t b
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  ax=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  ay=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  rx=$(sed -n 's/.*Relative upper-left X: *//p' <<<"$info")
  ry=$(sed -n 's/.*Relative upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r l r t b <<<"${ext:-0,0,0,0}"
  echo "$((ax - rx)) $((ay - ry)) $((w + l + r)) $((h + t + b))"
}

# Waits until the window's rectangle has stayed the same for a moment.
settled_outer() {
  local last now
  last=$(outer_of "$1")
  for _ in $(seq 20); do
    sleep 0.3
    now=$(outer_of "$1")
    [ "$now" = "$last" ] && { echo "$now"; return 0; }
    last=$now
  done
  echo "$now"
}

client_height() { xwininfo -id "$1" | sed -n 's/.*Height: *//p'; }

# Clicks a point of the main window's client area given from its bottom (buttons move down
# as the window grows).
click_from_bottom() {
  local id=$1 x=$2 below=$3
  xdotool mousemove --window "$id" "$x" $(($(client_height "$id") - below)) click 1
}

failures=0
runs=0
move_to=''
moved_main=''

# start DIR EXPECT_MAIN EXPECT_BLENDER: one start of the program in DIR, ended by Exit; adds
# what was not as expected to the array "problems".
#   EXPECT_MAIN: "left top width height" of the main window's outer rectangle, or "maximised"
#   EXPECT_BLENDER: "left top" of the blender when "Blend" is pressed, "-" not to open it
start() {
  local dir=$1 expect_main=$2 expect_blender=$3
  (cd "$dir" && QT_QPA_PLATFORM=xcb exec "$program" >/dev/null 2>&1) &
  local app=$! main blender main_place state
  if ! main=$(window_id 'Quorrin Hybrids'); then
    problems+=("main window never showed")
  else
    main_place=$(settled_outer "$main")
    state=$(xprop -id "$main" _NET_WM_STATE)
    if [ "$expect_main" = maximised ]; then
      [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* ]] || problems+=("main not maximised: $main_place")
    elif [ "$main_place" != "$expect_main" ]; then
      problems+=("main at $main_place, expected $expect_main")
    fi
    if [ -n "$move_to" ]; then
      # As a user drags it: the window manager moves the client area there.
      xdotool windowmove --sync "$main" $move_to 2>/dev/null
      settled_outer "$main" >/dev/null
    fi
    if [ "$expect_blender" != - ]; then
      # The "Blend" button, then the blender closed and opened again.
      local round place
      for round in first again; do
        click_from_bottom "$main" 451 53
        if ! blender=$(window_id 'Hybrid Blender'); then
          problems+=("blender never showed ($round)")
          break
        fi
        place=$(settled_outer "$blender")
        [ "${place% * *}" = "$expect_blender" ] || problems+=("blender at ${place% * *} ($round), expected $expect_blender")
        [ $round = again ] && break
        xdotool windowactivate --sync "$blender" key --clearmodifiers alt+F4 2>/dev/null
        for _ in $(seq 30); do xdotool search --onlyvisible --name '^Hybrid Blender$' >/dev/null 2>&1 || break; sleep 0.1; done
      done
    fi
    # Exit: closes both windows and writes settings.ini.
    click_from_bottom "$main" 524 41
  fi
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then
    problems+=("did not end")
    kill "$app"
  fi
  wait "$app" 2>/dev/null
  runs=$((runs + 1))
}

# check NAME SETTINGS EXPECT_MAIN EXPECT_BLENDER EXPECT_WRITTEN...
#   EXPECT_WRITTEN: lines settings.ini must hold at the end
# Each repetition starts twice: from SETTINGS, then from what that start wrote, which must
# put the windows in the same places and be written again byte for byte.
check() {
  local name=$1 settings=$2 expect_main=$3 expect_blender=$4
  shift 4
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " =~ " $name " ]]; then return; fi
  local ok=0 i
  for i in $(seq "$reps"); do
    local dir=$work/$name.$i problems=() line written
    mkdir -p "$dir"
    [ "$settings" != "-" ] && printf '%b' "$settings" >"$dir/settings.ini"
    start "$dir" "$expect_main" "$expect_blender"
    written=$(tr -d '\r' <"$dir/settings.ini" 2>/dev/null)
    for line in "$@"; do
      grep -qxF "$line" <<<"$written" || problems+=("settings.ini lacks $line")
    done
    if [ ${#problems[@]} -eq 0 ]; then
      cp "$dir/settings.ini" "$dir/first.ini"
      local again_main=$expect_main
      [ -n "$move_to" ] && again_main=$moved_main
      move_to='' start "$dir" "$again_main" "$expect_blender"
      cmp -s "$dir/settings.ini" "$dir/first.ini" || problems+=("restart wrote $(tr '\r\n' ' |' <"$dir/settings.ini")")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
      ok=$((ok + 1))
    else
      failures=$((failures + 1))
      echo "  $name #$i: ${problems[*]}"
      echo "    wrote: $(tr '\n' ' ' <<<"$written")"
    fi
  done
  echo "$name: $ok of $reps as expected"
}

# openbox frames the main window with 1, 20, 1, 5 pixels; designed, its client area is centred:
# the outer rectangle then starts at 363, 216 and is 554 x 577.
check first-start - "363 216 554 577" - \
  "[frmQRNMain]" "State=0" "Width=554" "Height=577" "Left=363" "Top=216"
check size-without-position '[frmQRNMain]\r\nWidth=554\r\nHeight=700\r\n' "363 216 554 700" - \
  "Width=554" "Height=700" "Left=363" "Top=216"
check refused-position '[frmQRNMain]\r\nLeft=3000\r\nTop=200\r\nWidth=554\r\nHeight=700\r\n' "363 216 554 700" - \
  "Width=554" "Height=700" "Left=363" "Top=216"
check all-entries '[frmBlender]\r\nState=0\r\nLeft=600\r\nTop=100\r\n[frmQRNMain]\r\nState=0\r\nWidth=554\r\nHeight=700\r\nLeft=30\r\nTop=200\r\n' \
  "30 200 554 700" "600 100" \
  "Left=600" "Top=100" "Width=554" "Height=700" "Left=30" "Top=200"
check height-too-large '[frmQRNMain]\r\nState=0\r\nWidth=554\r\nHeight=16777215\r\nLeft=30\r\nTop=200\r\n' "30 0 554 1024" - \
  "Width=554" "Height=1024" "Left=30" "Top=0"
check height-5000 '[frmQRNMain]\r\nState=0\r\nWidth=554\r\nHeight=5000\r\nLeft=30\r\nTop=200\r\n' "30 0 554 1024" - \
  "Width=554" "Height=1024" "Left=30" "Top=0"
move_to="100 150" moved_main="99 130 554 577" check moved - "363 216 554 577" - \
  "State=0" "Width=554" "Height=577" "Left=99" "Top=130"
check maximised '[frmQRNMain]\r\nState=2\r\nWidth=554\r\nHeight=700\r\nLeft=30\r\nTop=200\r\n' maximised - \
  "State=2" "Width=554" "Height=700" "Left=30" "Top=200"

echo "$runs starts, $failures of the repetitions not as expected${BUSY:+ (test suite running beside)}"
[ "$failures" -eq 0 ]
