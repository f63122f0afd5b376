#!/usr/bin/env bash
# A client carried when the game pauses, through the real velmora program played with xdotool
# on a private Xvfb server in a fresh home. On level 1.2 the player presses the client waiting
# at the door and carries her toward a pad with the button held; Escape opens the in-game menu,
# the button is let go over the menu, and Escape closes the menu again. She is back in the line
# by the door, not under the pointer, and stays there as the pointer moves on. Then the player
# holds the button in the level while another program's window takes the focus, lets it go over
# that window and comes back: the in-game menu is up, and one click on Resume closes it. Each
# step is saved as a screenshot and checked; the log must have no error line.
#
#   velmora_pause_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3

# shellcheck source=velmora_test_lib.sh
source "$(dirname "$0")/velmora_test_lib.sh"

# A point of the coloured ring at the feet of a client waiting at each place of the line (the
# door places of the club's scene, content/levels/setting1: (50, 330) and (50, 505)) and a point
# of the body of the one at the door.
front_ring=(29 330)
back_ring=(29 505)
front_body=(50 290)
# Bare floor between the line and the pads, where the carried client is held, and another spot
# the pointer moves on to; the pointer's own picture stays above and left of the spot checked.
hold=(190 400)
elsewhere=(420 280)
# A carried client's figure is drawn below the pointer (her feet 60 px under it).
body_below=30

write_profile_of Lena "int|MaxUnlockedLevelIndex|1" "int|LevelIndex|2" \
  "int|LastCompletedLevelIndex|1" "bool|SoundOn|true" "bool|MusicOn|true" \
  "float|SoundVolume|50" "float|MusicVolume|50" "bool|WindowsCursor|false" \
  "bool|FullScreen|true" "bool|DragViaClick|false" "bool|ShowTutorialOn|false" \
  "int|PlayerDifficulty|1" "bool|ShownTutorialMapLevel-1|true" \
  "bool|ShownTutorialMapLevel1|true" "string|Level1Stats|900;60000;10"

# Waits until a pixel of a fresh screenshot is not about a colour (up to the given seconds).
wait_changed() {
  local file=$1 x=$2 y=$3 colour=$4 what=$5 seconds=$6 got
  for _ in $(seq 1 $((seconds * 2))); do
    import -window root "$shots/$file.png"
    got=$(pixel "$shots/$file.png" "$(sx "$x")" "$(sy "$y")")
    near "$got" "$colour" 30 || return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting: $what"
    sleep 0.5
  done
  fail "$what: pixel ($x, $y) of $file.png stayed $got"
}

play_current_level
wait_scene GGamePlayScene
wait_scene GGameBriefingScene
click 512 608
wait_scene GGamePlayScene 2
shot open
# The floor where she will be held and where the pointer goes on to, with nobody there yet.
floor_hold=$(pixel "$shots/open.png" "$(sx "${hold[0]}")" "$(sy $((hold[1] + body_below)))")
floor_else=$(pixel "$shots/open.png" "$(sx "${elsewhere[0]}")" \
  "$(sy $((elsewhere[1] + body_below)))")
floor_door=$(pixel "$shots/open.png" "$(sx 20)" "$(sy "${back_ring[1]}")")
# The first client comes in at the door: her ring is seen there.
wait_changed door "${front_ring[@]}" "$floor_door" "no client came in at the door" 30
sleep 1
shot door
ring=$(pixel "$shots/door.png" "$(sx "${front_ring[0]}")" "$(sy "${front_ring[1]}")")

# Pressed, and carried with the button held to the bare floor before the pads.
xdotool mousemove "$(sx "${front_body[0]}")" "$(sy "${front_body[1]}")"
sleep 0.2
xdotool mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove "$(sx $((front_body[0] + (hold[0] - front_body[0]) * step / 6)))" \
    "$(sy $((front_body[1] + (hold[1] - front_body[1]) * step / 6)))"
  sleep 0.1
done
shot held
near "$(pixel "$shots/held.png" "$(sx "${hold[0]}")" "$(sy $((hold[1] + body_below)))")" \
  "$floor_hold" 30 && fail "the pressed client is not carried under the pointer (held.png)"

# Escape opens the in-game menu; the button goes up over it; Escape closes it.
menus=$(scene_count GInGameMenuScene)
huds=$(scene_count GGamePlayScene)
xdotool key Escape
wait_scene GInGameMenuScene $((menus + 1))
shot menu
xdotool mouseup 1
sleep 0.3
xdotool key Escape
wait_scene GGamePlayScene $((huds + 1))

# Back in the line (at the door, or below it when the next group came in meanwhile), not under
# the pointer, and not following it either.
shot resumed
at_door=0
for place in front back; do
  [[ $place == front ]] && p=("${front_ring[@]}") || p=("${back_ring[@]}")
  near "$(pixel "$shots/resumed.png" "$(sx "${p[0]}")" "$(sy "${p[1]}")")" "$ring" 30 && at_door=1
done
((at_door)) || fail "the carried client is not back in the line (resumed.png)"
near "$(pixel "$shots/resumed.png" "$(sx "${hold[0]}")" "$(sy $((hold[1] + body_below)))")" \
  "$floor_hold" 30 || fail "the client still hangs under the pointer (resumed.png)"
xdotool mousemove "$(sx "${elsewhere[0]}")" "$(sy "${elsewhere[1]}")"
shot moved
near "$(pixel "$shots/moved.png" "$(sx "${elsewhere[0]}")" \
  "$(sy $((elsewhere[1] + body_below)))")" "$floor_else" 30 ||
  fail "the client follows the pointer with no button down (moved.png)"

# Held in the level while another program's window (xmessage, over the game's top right) takes
# the focus; the button goes up over that window, where the game never sees it. The focus
# coming back finds the in-game menu up, and one click on Resume closes it.
xmessage -title VelmoraOtherProgram -geometry 320x90+900+40 "another program" >/dev/null 2>&1 &
other_pid=$!
trap 'kill "$other_pid" 2>/dev/null || true; cleanup' EXIT
other=$(xdotool search --sync --onlyvisible --name VelmoraOtherProgram | head -1)
xdotool mousemove "$(sx "${hold[0]}")" "$(sy "${hold[1]}")"
sleep 0.2
xdotool mousedown 1
sleep 0.3
menus=$(scene_count GInGameMenuScene)
huds=$(scene_count GGamePlayScene)
away=$(log_text | grep -c "Application deactivated." || true)
xdotool windowfocus --sync "$other"
for _ in $(seq 1 100); do
  (($(log_text | grep -c "Application deactivated." || true) > away)) && break
  sleep 0.1
done
(($(log_text | grep -c "Application deactivated." || true) > away)) ||
  fail "the game did not see the focus go to the other window"
xdotool mousemove 1060 85
sleep 0.2
xdotool mouseup 1
sleep 0.3
xdotool windowfocus --sync "$window"
# The menu's opening runs once the game is active again.
wait_scene GInGameMenuScene $((menus + 1))
shot focus_menu
click 512 234 # Resume, once
for _ in $(seq 1 150); do
  (($(scene_count GGamePlayScene) > huds)) && break
  sleep 0.1
done
(($(scene_count GGamePlayScene) > huds)) ||
  fail "one click on Resume did not close the menu after the focus came back (focus_menu.png)"
shot focus_resumed
kill "$other_pid" 2>/dev/null || true
expect_no_errors
echo "velmora pause test passed"
