#!/usr/bin/env bash
# Players across restarts, played through xdotool as a player would, in a fresh home on a
# private Xvfb server. First run: two players made through the name entry (one easy, one hard),
# the second confirmed and given a louder music volume, then quit. Second run: the game must
# find both players, greet the last one without asking, and show its volume; the player is
# switched, another one is asked to be deleted and kept (No), then deleted (Yes), all with
# clicks on the dialog's buttons. Neither run may log an error line.
#
#   velmora_players_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3

# shellcheck source=velmora_test_lib.sh
source "$(dirname "$0")/velmora_test_lib.sh"

# Design points of the controls clicked here.
menu_change_player=(240 430)
menu_options=(240 502)
menu_quit=(240 718)
name_easy=(602 424)
name_hard=(402 424)
name_ok=(587 524)
select_delete=(367 596)
select_ok=(657 596)
dialog_yes=(417 458)
dialog_no=(607 458)
options_music_right=(742 284)
options_back=(512 612)
# The player list's rows (34 high) from the list's top at y 224.
row_y() { echo $((224 + 17 + $1 * 34)); }
# A point of the message box's body over the dark inside of the list.
dialog_frame=(560 400)

# Whether the profile file names the player; with "active", whether it is the current one.
has_player() {
  local text
  text=$(profile_text)
  if [[ ${2:-} == active ]]; then
    grep -q "<Profile Name=\"$1\" Active=\"true\"" <<<"$text"
  else
    grep -q "<Profile Name=\"$1\"" <<<"$text"
  fi
}

# The value of a player's setting in the profile file ("" when absent).
player_value() {
  profile_text | tr -d '\n' | sed -e "s/<Profile /\n<Profile /g" | grep "<Profile Name=\"$1\"" |
    grep -o "Name=\"$2\" Value=\"[^\"]*\"" | head -1 | sed -e 's/.*Value="\([^"]*\)"/\1/'
}

# ---- first run: two players ----
start_game
skip_logos
wait_scene GSelectPlayerInputNameScene
type_text Mira
click "${name_easy[@]}"
click "${name_ok[@]}"
wait_scene GSelectPlayerScene 2

# The new-player button sits under the one row.
click 447 282
wait_scene GSelectPlayerInputNameScene 2
type_text Jon
click "${name_hard[@]}"
click "${name_ok[@]}"
wait_scene GSelectPlayerScene 3
shot select_player_two
# The new player is selected: confirming makes Jon current.
click "${select_ok[@]}"
wait_scene GMainMenuScene 2
wait_profile "Jon was not made the current player" has_player Jon active

click "${menu_options[@]}"
wait_scene GOptionsScene
click "${options_music_right[@]}"
click "${options_music_right[@]}"
shot options_jon
click "${options_back[@]}"
wait_scene GMainMenuScene 3
click "${menu_quit[@]}"
wait_exit
expect_no_errors
has_player Mira || fail "the profile has no player Mira"
[[ $(player_value Mira PlayerDifficulty) == 1 ]] || fail "Mira is not an easy player"
[[ $(player_value Jon PlayerDifficulty) == 0 ]] || fail "Jon is not a hard player"
[[ $(player_value Jon MusicVolume) == 70 ]] || fail "Jon's music volume is not 70"
cp "$profile" "$home/profile.first"

# ---- second run: the players are found ----
start_game
skip_logos
wait_scene GMainMenuScene
shot main_menu
# The menu's floor: the menu itself is shown, not a selection over it.
expect_pixel main_menu 600 700 180,125,80 "menu floor"

# Jon's options came back with him: the music knob stands where the first run left it.
click "${menu_options[@]}"
wait_scene GOptionsScene
# The menu took the click, so its opening, where a missing player opens the selection over it,
# is over: the log shows whether it asked.
(($(scene_count GSelectPlayerScene) == 0)) || fail "the game asked for a player although Jon is current"
(($(scene_count GSelectPlayerInputNameScene) == 0)) || fail "the game asked for a new player"
shot options_again
knob_then=$(pixel "$shots/options_jon.png" "$(sx 646)" "$(sy 284)")
expect_pixel options_again 646 284 "$knob_then" "Jon's music volume after the restart"
click "${options_back[@]}"
wait_scene GMainMenuScene 2

# Switch to Mira: the first row, then OK.
click "${menu_change_player[@]}"
wait_scene GSelectPlayerScene
click 512 "$(row_y 0)"
click "${select_ok[@]}"
wait_scene GMainMenuScene 3
wait_profile "Mira was not made the current player" has_player Mira active

# Delete Jon: No keeps him, Yes deletes him.
click "${menu_change_player[@]}"
wait_scene GSelectPlayerScene 2
click 512 "$(row_y 1)"
shot select_player
plain_colour=$(pixel "$shots/select_player.png" "$(sx "${dialog_frame[0]}")" "$(sy "${dialog_frame[1]}")")
click "${select_delete[@]}"
expect_pixel_changed select_player_dialog "${dialog_frame[@]}" "$plain_colour" \
  "the dialog opened by the delete button" 10
# Let the box finish coming in, and keep the picture of it.
shot select_player_dialog
click "${dialog_no[@]}"
shot select_player_no
expect_pixel select_player_no "${dialog_frame[@]}" "$plain_colour" "the dialog closed by No" 10
has_player Jon || fail "No deleted Jon"

click "${select_delete[@]}"
expect_pixel_changed select_player_dialog_again "${dialog_frame[@]}" "$plain_colour" \
  "the dialog opened again" 10
shot select_player_dialog_again
click "${dialog_yes[@]}"
wait_profile "Yes did not delete Jon" eval '! has_player Jon'
has_player Mira || fail "deleting Jon took Mira too"
shot select_player_deleted
expect_pixel select_player_deleted "${dialog_frame[@]}" "$plain_colour" "the dialog closed by Yes" 10
click "${select_ok[@]}"
wait_scene GMainMenuScene 4
wait_profile "Mira is not current after the deletion" has_player Mira active
click "${menu_quit[@]}"
wait_exit
expect_no_errors
echo "velmora players test passed"
