#!/usr/bin/env bash
# The velmora program end to end, played through xdotool on a private Xvfb server in a fresh
# home: through the logos (skipped with clicks), a new player typed in, the player confirmed,
# the options opened and the music volume raised two steps, back to the menu and quit. Each
# screen is saved as a screenshot and checked; after the program has ended, the profile must
# hold the new player and the new volume.
#
#   velmora_display_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3
mkdir -p "$shots"

home=$(mktemp -d)
game_pid=
cleanup() {
  if [[ -n $game_pid ]] && kill -0 "$game_pid" 2>/dev/null; then kill "$game_pid"; fi
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home
unset XDG_DATA_HOME XDG_RUNTIME_DIR
export LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null DBUS_SESSION_BUS_ADDRESS=disabled:
export SDL_VIDEODRIVER=x11
log=$home/.local/share/Korvath/Velmora/Velmora.log
profile=$home/.local/share/Korvath/Velmora/profile.dat

fail() {
  echo "FAIL: $*" >&2
  [[ -f $log ]] && iconv -f UTF-16 -t UTF-8 "$log" | tr '\r' '\n' | tail -20 >&2
  exit 1
}

# The log as text (the engine writes UTF-16 lines ended by a carriage return).
log_text() { iconv -f UTF-16 -t UTF-8 "$log" 2>/dev/null | tr '\r' '\n'; }

# Waits until the log has shown the scene class the given number of times.
wait_scene() {
  local name=$1 count=${2:-1}
  for _ in $(seq 1 600); do
    local seen
    seen=$(log_text | grep -c "Scene shown: $name$" || true)
    ((seen >= count)) && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for $name"
    sleep 0.1
  done
  fail "$name was not shown $count time(s)"
}

# Screen pixel as "r,g,b".
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# A design point (1024 x 768) on the 1280 x 1024 screen the game stretches over.
sx() { echo $(($1 * 1280 / 1024)); }
sy() { echo $(($1 * 1024 / 768)); }

# Whether a pixel is close to the colour "r,g,b" (each channel within 40).
near() {
  local a b
  IFS=, read -r -a a <<<"$1"
  IFS=, read -r -a b <<<"$2"
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    ((d < -40 || d > 40)) && return 1
  done
  return 0
}

shot() {
  sleep 0.6
  import -window root "$shots/$1.png"
}

# Checks a pixel of the last screenshot; a loaded machine may draw the change late, so the
# screenshot is taken again for up to ten seconds before the check fails.
expect_pixel() {
  local file=$1 x=$2 y=$3 colour=$4 what=$5
  local got
  for _ in $(seq 1 20); do
    got=$(pixel "$shots/$file.png" "$(sx "$x")" "$(sy "$y")")
    near "$got" "$colour" && return 0
    sleep 0.5
    import -window root "$shots/$file.png"
  done
  fail "$what: pixel ($x, $y) of $file.png is $got, expected about $colour"
}

cd "$game_dir"
"$binary" >"$home/output.txt" 2>&1 &
game_pid=$!

wait_scene GLogosScene
window=$(xdotool search --sync --name Velmora | head -1)
xdotool windowfocus "$window"
shot logos
# The studio logo: its gold star in the middle of the screen.
expect_pixel logos 512 384 240,168,24 "studio logo"
xdotool mousemove "$(sx 512)" "$(sy 384)" click 1
sleep 0.8
xdotool click 1

wait_scene GSelectPlayerInputNameScene
# The scene is logged when shown; give its edit field a moment to take the keyboard, and wait
# for the focus, so that a loaded machine does not lose the first letters.
sleep 0.5
xdotool windowfocus --sync "$window"
xdotool type --delay 60 "Mira"
shot new_player
# A name typed: the OK button is enabled (the accent colour).
expect_pixel new_player 532 508 214,51,108 "new player OK button"
xdotool key Return

wait_scene GSelectPlayerScene 2
shot select_player
expect_pixel select_player 602 580 214,51,108 "player selection OK button"
xdotool key Return

wait_scene GMainMenuScene 2
shot main_menu
# The dance hall's floor and the heroine's dress.
expect_pixel main_menu 600 700 180,125,80 "menu floor"
expect_pixel main_menu 800 520 214,51,108 "heroine"

# Options: the third menu button.
xdotool mousemove "$(sx 240)" "$(sy 502)" click 1
wait_scene GOptionsScene
shot options_before
# Music slider's step button to the right: two steps of 10.
xdotool mousemove "$(sx 742)" "$(sy 284)" click 1
sleep 0.4
xdotool click 1
shot options_after
xdotool key Escape
wait_scene GMainMenuScene 3
shot main_menu_again

# Quit: the last menu button.
xdotool mousemove "$(sx 240)" "$(sy 646)" click 1
status=0
wait "$game_pid" || status=$?
game_pid=
((status == 0)) || fail "the game ended with exit code $status"

[[ -f $profile ]] || fail "no profile was written"
profile_text=$(iconv -f UTF-16 -t UTF-8 "$profile" 2>/dev/null || cat "$profile")
grep -q 'Name="Mira"' <<<"$profile_text" ||
  fail "the profile has no player Mira (it holds: $(grep -o 'Name="[^"]*"' <<<"$profile_text" | head -5 | tr '\n' ' '))"
grep -q 'Name="MusicVolume" Value="70"' <<<"$profile_text" || fail "the music volume is not 70"
echo "velmora display test passed"
