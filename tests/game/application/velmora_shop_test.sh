#!/usr/bin/env bash
# The first shop of the story (before level 1.3) through the real velmora program, played with
# xdotool on a private Xvfb server in a fresh home, full screen, by a player who has won levels
# 1.1 and 1.2 with the tutorials on: the shop's welcome hint clicked, the plants bought on their
# card, which moves the hints on to the one pointing at Play, and one press of Play starts the
# level. The plants are in the level's stored upgrades and the log has no error line.
#
#   velmora_shop_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3

# shellcheck source=velmora_test_lib.sh
source "$(dirname "$0")/velmora_test_lib.sh"

values=(
  "int|MaxUnlockedLevelIndex|2" "int|LevelIndex|3" "int|LastCompletedLevelIndex|2"
  "int|S1_LevelIndex|2" "int|S2_LevelIndex|-1" "int|S3_LevelIndex|-1" "int|S4_LevelIndex|-1"
  "bool|SoundOn|true" "bool|MusicOn|true" "float|SoundVolume|50" "float|MusicVolume|50"
  "bool|WindowsCursor|false" "bool|FullScreen|true" "bool|DragViaClick|true"
  "bool|ShowTutorialOn|true" "int|PlayerDifficulty|1"
  "string|Level1Stats|300;61000;12" "string|Level2Stats|250;58000;10"
  "bool|ShownTutorialMapLevel-1|true" "bool|ShownTutorialMapLevel1|true"
)
write_profile_of Vera "${values[@]}"

play_current_level
wait_scene GGameShopScene
shot shop_welcome
click 560 560 # the welcome waits for a click anywhere
shot shop_cards
# The plants, the only offer of the first shop, on the first card.
xdotool mousemove "$(sx 268)" "$(sy 80)"
sleep 0.6
xdotool click 1
# The last hint's arrow points at Play from its left (gold over the empty top panel).
shot shop_plants_bought
expect_pixel shop_plants_bought 845 46 "246,185,63" "no hint pointing at Play after the buy"
click 945 46 # Play, once
for _ in $(seq 1 50); do
  (($(scene_count GGamePlayScene) > 0)) && break
  sleep 0.2
done
(($(scene_count GGamePlayScene) == 1)) || fail "one press of Play did not start the level"
shot level
wait_profile "the plants are not stored with the level" \
  bash -c "iconv -f UTF-16 -t UTF-8 '$profile' | grep -q 'Level3Env\" Value=\"Up1;Plants'"
expect_no_errors
echo "velmora shop test passed"
