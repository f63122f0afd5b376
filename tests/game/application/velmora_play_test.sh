#!/usr/bin/env bash
# A new player's first level through the real velmora program, played with xdotool on a
# private Xvfb server in a fresh home: a player typed in, Play in the main menu opens the city
# map with the opening comic over it, Escape closes the comic, level 1's goals bubble comes and
# goes with the pointer, the map's Play opens the level
# loading screen with its bar growing, the briefing and the new client closed by their buttons,
# the level running in the HUD, Skip tutorial and the first client coming in at the door, the
# in-game menu's Map button back to the map, whose back button
# leads to the main menu. Screens are saved as screenshots and checked; the log must have no
# error line.
#
#   velmora_play_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3

# shellcheck source=velmora_test_lib.sh
source "$(dirname "$0")/velmora_test_lib.sh"

start_game
skip_logos
wait_scene GSelectPlayerInputNameScene
type_text Pia
xdotool key Return
wait_scene GSelectPlayerScene 2
xdotool key Return
wait_scene GMainMenuScene 2

# ---- Play: the city map, the opening comic over it ----
click 240 358
wait_scene GMapScene
wait_scene GComicsScene
shot comic
# The comic's accent Next button in the bottom right corner.
expect_pixel comic 920 740 157,33,78 "the comic's Next button"
xdotool key Escape
wait_scene GMapScene 2
shot map
# The map's accent Play button; the first level's button in the current look (pink), the
# second one still locked (grey).
expect_pixel map 940 726 157,33,78 "the map's Play button"
expect_pixel map 229 720 220,68,122 "level 1's button as the current level"
expect_pixel map 299 720 153,158,166 "level 2's button locked"
expect_pixel map 980 300 31,140,140 "the sea" 50
(($(scene_count GLoadingLevelScene) == 0)) || fail "the map opened a level by itself"
# Level 1's goals bubble while the pointer rests on its button, gone once the pointer moves on
# to the bare map (a pink building stands where the bubble was).
xdotool mousemove "$(sx 229)" "$(sy 720)"
shot map_goals
expect_pixel map_goals 240 600 73,90,119 "level 1's goals bubble"
xdotool mousemove "$(sx 600)" "$(sy 300)"
shot map_goals_gone
expect_pixel map_goals_gone 240 600 214,51,108 "the map where the goals bubble was"

# ---- the map's Play: the loading screen ----
xdotool mousemove "$(sx 955)" "$(sy 714)"
sleep 0.2
xdotool click 1
# From the moment the log shows the loading scene until it shows the level's HUD, the screen is
# taken again and again (the level is built a step every 100 ms or so): one of them shows the
# loading picture, however slowly the machine draws.
loading_seen=
for i in $(seq 1 300); do
  (($(scene_count GLoadingLevelScene) > 0)) && break
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the level loading scene"
  sleep 0.05
done
(($(scene_count GLoadingLevelScene) == 1)) || fail "the map's Play did not open the level loading scene"
for i in $(seq 1 200); do
  import -window root "$shots/loading.png"
  # The dark strip under the bar and the magenta dance pad of the loading picture.
  if near "$(pixel "$shots/loading.png" "$(sx 100)" "$(sy 740)")" 52,67,92 &&
    near "$(pixel "$shots/loading.png" "$(sx 300)" "$(sy 550)")" 214,51,108; then
    loading_seen=$i
    break
  fi
  # Taken after the HUD was shown, the screenshot could only show the level.
  (($(scene_count GGamePlayScene) > 0)) && break
done
[[ -n $loading_seen ]] || fail "no screenshot shows the level loading picture"
echo "loading screen in loading.png (screenshot $loading_seen)"

# ---- the level: briefing, new client, the HUD ----
wait_scene GGamePlayScene
wait_scene GGameBriefingScene
shot briefing
# The briefing's panel and its accent button over the dimmed level.
expect_pixel briefing 400 625 157,33,78 "briefing start button"
click 512 608
wait_scene GGameNewClientScene
shot new_client
click 512 608
wait_scene GGamePlayScene 3
shot level_in_hud
# The level runs inside the HUD: the dance floor shows through, no pop-up dims it.
expect_pixel_changed level_in_hud 400 625 157,33,78 "the briefing's button after closing it"
(($(scene_count GLevelCompletedScene) == 0)) || fail "the level ended at once"

# Skip tutorial: the choice is in the profile file at once, not only when the level ends.
profile_text | grep -q 'ShowTutorialOn" Value="false"' && fail "tutorials were off before the skip"
click 934 680
wait_profile "skipping the tutorial was not saved" \
  eval "profile_text | grep -q 'ShowTutorialOn\" Value=\"false\"'"
# The skipped tutorial no longer holds the queue: the first client walks in at the left door,
# whose brown gives way to her pink top.
expect_pixel_changed after_skip 46 280 201,141,90 "no client came in after the skip"

# Escape opens the in-game menu; its Map button leads back to the city map, whose back button
# leads to the main menu.
xdotool key Escape
wait_scene GInGameMenuScene
shot in_game_menu
click 512 514
wait_scene GMapScene 3
shot map_after_level
expect_pixel map_after_level 940 726 157,33,78 "the map's Play button after the level"
click 949 36
wait_scene GMainMenuScene 3
shot menu_after_level

click 240 718 # Quit
wait_exit
expect_no_errors
echo "velmora play test passed"
