#!/usr/bin/env bash
# The controls gallery in sceneview on a private Xvfb server, played through xdotool: F2 opens
# the message box, a click on its OK button must close it, and the gallery below must take
# clicks again (the music check box shows its tick). Screenshots of each step are kept.
#
#   sceneview_messagebox_test.sh <sceneview binary> <assets folder> <screenshot folder>
#
# Run it under xvfb-run (CTest does).
set -euo pipefail
binary=$1
assets=$2
shots=$3
mkdir -p "$shots"

work=$(mktemp -d)
viewer_pid=
cleanup() {
  if [[ -n $viewer_pid ]] && kill -0 "$viewer_pid" 2>/dev/null; then kill "$viewer_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
export LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null DBUS_SESSION_BUS_ADDRESS=disabled:
export SDL_VIDEODRIVER=x11

fail() {
  echo "FAIL: $*" >&2
  tail -20 "$work/output.txt" >&2 || true
  exit 1
}

# The window as a PNG (window coordinates are the 1024 x 768 design coordinates).
shot() {
  sleep 0.6
  import -window "$window" "$shots/$1.png"
}

# Mean colour of a square of the screenshot as "r,g,b" (0..255).
mean() {
  convert "$shots/$1.png" -crop "$4x$4+$2+$3" +repage -resize 1x1\! \
    -format "%[fx:int(255*p{0,0}.r)],%[fx:int(255*p{0,0}.g)],%[fx:int(255*p{0,0}.b)]" info:
}

# Sum of the channel differences of two "r,g,b" colours.
distance() {
  local a b
  IFS=, read -r -a a <<<"$1"
  IFS=, read -r -a b <<<"$2"
  local d=0
  for i in 0 1 2; do
    local c=$((a[i] - b[i]))
    d=$((d + (c < 0 ? -c : c)))
  done
  echo "$d"
}

# Retakes the screenshot until the square's colour is near (or, with "far", away from) the
# given colour; a loaded machine may draw the change late.
expect_square() {
  local file=$1 x=$2 y=$3 size=$4 colour=$5 mode=$6 what=$7
  local got d
  for _ in $(seq 1 20); do
    got=$(mean "$file" "$x" "$y" "$size")
    d=$(distance "$got" "$colour")
    if [[ $mode == near ]] && ((d <= 30)); then return 0; fi
    if [[ $mode == far ]] && ((d > 60)); then return 0; fi
    sleep 0.5
    import -window "$window" "$shots/$file.png"
  done
  fail "$what: the square at ($x, $y) of $file.png is $got ($mode $colour expected)"
}

"$binary" --assets "$assets" --scene scenes/controls.vscn --windowed >"$work/output.txt" 2>&1 &
viewer_pid=$!
window=$(xdotool search --sync --name "Velmora engine demo" | head -1)
[[ -n $window ]] || fail "no sceneview window"
xdotool windowfocus --sync "$window"
sleep 1.5
shot gallery
# The square in the middle of where the box will stand shows the viewer's clear colour once the
# gallery is drawn; then the music check box, unticked, is measured.
plain=32,48,64
expect_square gallery 480 330 24 "$plain" near "the gallery's first frame"
box_off=$(mean gallery 64 160 16)

xdotool key F2
shot message_box
expect_square message_box 480 330 24 "$plain" far "the message box over the gallery"

# The box (480 x 240) is centred; its OK button's middle is at (416, 458).
xdotool mousemove --window "$window" 416 458 click 1
sleep 0.3
xdotool mousemove --window "$window" 600 700
shot closed
expect_square closed 480 330 24 "$plain" near "the gallery after OK"

# The gallery reacts again: a click on the music check box ticks it.
xdotool mousemove --window "$window" 120 170 click 1
xdotool mousemove --window "$window" 600 700
shot ticked
expect_square ticked 64 160 16 "$box_off" far "the music check box after the box closed"

# And F2 opens the box once more, so the gallery holds the keys as well.
xdotool key F2
shot message_box_again
expect_square message_box_again 480 330 24 "$plain" far "a second message box"
xdotool key Escape
wait "$viewer_pid" || fail "sceneview ended with an error"
viewer_pid=
echo "sceneview message box: ok"
