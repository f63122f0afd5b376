#!/usr/bin/env bash
# Every button of the front end clicked at least once, as a player would, in a fresh home on a
# private Xvfb server: the name entry (edit field, both difficulties, Cancel, OK), the player
# selection (new player, Cancel, a row, OK), the main menu (change player, options, credits,
# quit; Play and the level behind it are velmora_play_test.sh's), the credits (Back) and the options (both sliders' arrows, mute, full screen,
# cursor, dragging, Back). Full screen is switched off and on again from the options: the
# window must then cover the whole screen with the picture, not a corner of it. The profile
# must hold what was chosen, and the log no error line.
#
#   velmora_frontend_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3

# shellcheck source=velmora_test_lib.sh
source "$(dirname "$0")/velmora_test_lib.sh"

# The value of the only player's setting in the profile file.
player_value() {
  profile_text | tr -d '\n' | sed -e 's/<Profile /\n<Profile /g' | grep '<Profile Name=' |
    grep -o "Name=\"$1\" Value=\"[^\"]*\"" | head -1 | sed -e 's/.*Value="\([^"]*\)"/\1/'
}

# Checks that a screen pixel (screen coordinates) of a screenshot is close to a colour.
expect_screen_pixel() {
  local file=$1 x=$2 y=$3 colour=$4 what=$5
  local got
  for _ in $(seq 1 20); do
    got=$(pixel "$shots/$file.png" "$x" "$y")
    near "$got" "$colour" 12 && return 0
    sleep 0.5
    import -window root "$shots/$file.png"
  done
  fail "$what: screen pixel ($x, $y) of $file.png is $got, expected about $colour"
}

start_game
skip_logos

# ---- name entry and player selection ----
wait_scene GSelectPlayerInputNameScene
click 512 328 # the name field
type_text Ada
click 602 424 # easy
click 402 424 # hard
shot new_player
click 587 524 # OK
wait_scene GSelectPlayerScene 2
click 447 282 # new player, under the one row
wait_scene GSelectPlayerInputNameScene 2
type_text Bo
click 437 524 # Cancel: no player Bo
wait_scene GSelectPlayerScene 3
shot select_player
# Cancel leaves no player current: the menu shows and asks again.
click 512 596
wait_scene GMainMenuScene 2
wait_scene GSelectPlayerScene 4
click 512 241 # Ada's row
click 657 596 # OK
wait_scene GMainMenuScene 3
profile_text | grep -q '<Profile Name="Ada" Active="true"' || fail "Ada is not the current player"
profile_text | grep -q 'Name="Bo"' && fail "a cancelled player was made"

# ---- main menu ----
shot main_menu
click 240 646 # credits
wait_scene GCreditsScene
shot credits
click 512 612 # Back
wait_scene GMainMenuScene 4

# ---- options ----
click 240 502
wait_scene GOptionsScene
for point in "482 220" "742 220" "482 284" "742 284" "612 350" "612 350" "612 478" "612 478" \
  "612 542" "612 542"; do
  # shellcheck disable=SC2086
  click $point
done
shot options_full

# Full screen off: a 1024 x 768 window in the middle of the screen, black around it. The
# option is saved once the mode has changed; the screen checks then take the screenshot again
# until the window has settled.
click 612 414
set_windowed 1
wait_profile "full screen off was not saved" eval '[[ $(player_value FullScreen) == false ]]'
xdotool windowfocus --sync "$window"
shot options_window
expect_screen_pixel options_window 4 4 0,0,0 "the screen beside the window"

# Full screen on again: the picture covers the screen to its corners, as it did before.
click 612 414
set_windowed 0
wait_profile "full screen on was not saved" eval '[[ $(player_value FullScreen) == true ]]'
xdotool windowfocus --sync "$window"
shot options_full_again
for corner in "3 3" "1276 3" "3 1020" "1276 1020"; do
  read -r x y <<<"$corner"
  before=$(pixel "$shots/options_full.png" "$x" "$y")
  expect_screen_pixel options_full_again "$x" "$y" "$before" "the picture's corner after full screen"
done

click 512 612 # Back
wait_scene GMainMenuScene 5

# ---- change player, cancelled ----
click 240 430
wait_scene GSelectPlayerScene 5
click 512 596 # Cancel: Ada stays current, so the menu stays
wait_scene GMainMenuScene 6

click 240 718 # Quit
wait_exit
expect_no_errors
# The whole log is written now: the menu's last opening asked for no player.
(($(scene_count GSelectPlayerScene) == 5)) || fail "the selection came back with a player current"

# Every option was clicked twice or left and right: the values are back where they began.
for pair in SoundVolume=50 MusicVolume=50 SoundOn=true WindowsCursor=false DragViaClick=true \
  FullScreen=true PlayerDifficulty=0; do
  [[ $(player_value "${pair%=*}") == "${pair#*=}" ]] ||
    fail "${pair%=*} is $(player_value "${pair%=*}"), expected ${pair#*=}"
done
echo "velmora front-end test passed"
