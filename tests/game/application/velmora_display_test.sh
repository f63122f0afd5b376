#!/usr/bin/env bash
# The velmora program end to end, played through xdotool on a private Xvfb server in a fresh
# home: the log opening with the engine's version and the system, through the logos (skipped
# with clicks), a new player typed in, the player confirmed, the options opened and the music
# volume raised two steps, back to the menu and quit. Each screen is saved as a screenshot and
# checked; after the program has ended, the profile must hold the new player and the new volume,
# and the log no error line.
#
#   velmora_display_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3

# shellcheck source=velmora_test_lib.sh
source "$(dirname "$0")/velmora_test_lib.sh"

start_game
# The studio logo's gold star in the middle of the screen, or, on a machine so loaded that its
# 2.2 s went by before the first screenshot, the engine logo's teal that follows it.
logo_seen=
for _ in $(seq 1 50); do
  import -window root "$shots/logos.png"
  got=$(pixel "$shots/logos.png" "$(sx 512)" "$(sy 384)")
  if near "$got" 240,168,24 40 || near "$got" 31,163,163 40; then
    logo_seen=1
    break
  fi
  sleep 0.2
done
[[ -n $logo_seen ]] || fail "logos: pixel (512, 384) of logos.png is $got, expected a logo"
# The device's first lines open the log, right after its banner: the engine's version, then the
# operating system.
first_lines=$(log_text | awk 'rules >= 2 { print } /^-+$/ { rules++ }' | head -2)
[[ $(sed -n 1p <<<"$first_lines") == "INF: VYK Game Engine version "?* ]] ||
  fail "the log does not start with the engine's version: $first_lines"
[[ $(sed -n 2p <<<"$first_lines") == "INF: $(uname -s) $(uname -r)"* ]] ||
  fail "the log's second line is not the operating system: $first_lines"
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
xdotool mousemove "$(sx 240)" "$(sy 718)" click 1
status=0
wait "$game_pid" || status=$?
game_pid=
((status == 0)) || fail "the game ended with exit code $status"

[[ -f $profile ]] || fail "no profile was written"
profile_text=$(profile_text)
grep -q 'Name="Mira"' <<<"$profile_text" ||
  fail "the profile has no player Mira (it holds: $(grep -o 'Name="[^"]*"' <<<"$profile_text" | head -5 | tr '\n' ' '))"
grep -q 'Name="MusicVolume" Value="70"' <<<"$profile_text" || fail "the music volume is not 70"
# A normal start, a new player and quitting log no error.
expect_no_errors
echo "velmora display test passed"
