#!/usr/bin/env bash
# Damaged profiles through the real velmora program, played with xdotool on a private Xvfb
# server in a fresh home. Each row writes the profile of a player who has won the first four
# levels with one value damaged (an index out of range, letters where a number belongs, a flag
# written as text, "NaN" for a volume, the progress left out), starts the game, and plays as a
# person would: Play in the main menu, Play on the city map. The level must be reached (level
# 5's shop, or level 1, which has none), and the log must hold the row's warnings, each once,
# and no error line.
#
#   velmora_damaged_profile_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3

# shellcheck source=velmora_test_lib.sh
source "$(dirname "$0")/velmora_test_lib.sh"

outside="lies outside the levels that can be played; set to"
not_whole="not a whole number of 32 bits; read as"
progress="MaxUnlockedLevelIndex,LevelIndex,LastCompletedLevelIndex"
# name|keys (separated by commas)|type (empty: the keys are left out)|text|warnings (separated by
# "; then ")|"anew" for a player who starts anew: the opening comic over the map, whose Next
# starts level 1 (no shop)
rows=(
  "level_zero|LevelIndex|int|0|The player's LevelIndex 0 $outside 5"
  "level_minus_one|LevelIndex|int|-1|The player's LevelIndex -1 $outside 5"
  "level_past_last|LevelIndex|int|9999|The player's LevelIndex 9999 $outside 5"
  "level_two_to_31|LevelIndex|int|2147483648|The player's LevelIndex \"2147483648\" $outside 5"
  "level_minus_two_to_31|LevelIndex|int|-2147483648|The player's LevelIndex -2147483648 $outside 5"
  "level_letters|LevelIndex|int|abc|Profile of Vera: LevelIndex holds \"abc\", $not_whole 0; then The player's LevelIndex \"abc\" $outside 5"
  "max_unlocked_past_last|MaxUnlockedLevelIndex|int|9999|The player's MaxUnlockedLevelIndex 9999 $outside 42"
  "max_unlocked_minus_two_to_31|MaxUnlockedLevelIndex|int|-2147483648|The player's MaxUnlockedLevelIndex -2147483648 $outside 4"
  "progress_missing|$progress|||The player's progress is missing (no MaxUnlockedLevelIndex, LevelIndex or LastCompletedLevelIndex); starts at level 1|anew"
  "act_slot_letters|S1_LevelIndex|int|abc|Profile of Vera: S1_LevelIndex holds \"abc\", $not_whole 0"
  "act_slot_two_to_31|S4_LevelIndex|int|2147483648|Profile of Vera: S4_LevelIndex holds \"2147483648\", $not_whole 2147483647"
  "sound_volume_nan|SoundVolume|float|NaN|Profile of Vera: SoundVolume holds \"NaN\", not a finite number; read as 0"
  "tutorials_as_text|ShowTutorialOn|string|true|Profile of Vera: ShowTutorialOn is stored as string \"true\" where bool belongs; read as true"
  "full_screen_yes|FullScreen|bool|yes|Profile of Vera: FullScreen holds \"yes\", neither true nor false; read as true, its default"
)

# The profile of a player who has won levels 1 to 4, the named values replaced or left out.
write_profile() {
  local keys=",$1," type=$2 text=$3
  local values=(
    "int|MaxUnlockedLevelIndex|4" "int|LevelIndex|5" "int|LastCompletedLevelIndex|4"
    "int|S1_LevelIndex|4" "int|S2_LevelIndex|-1" "int|S3_LevelIndex|-1" "int|S4_LevelIndex|-1"
    "bool|SoundOn|true" "bool|MusicOn|true" "float|SoundVolume|50" "float|MusicVolume|50"
    "bool|WindowsCursor|false" "bool|FullScreen|true" "bool|DragViaClick|true"
    "bool|ShowTutorialOn|true" "int|PlayerDifficulty|1"
    "string|Level1Stats|900;60000;10" "string|Level2Stats|900;60000;10"
    "string|Level3Stats|900;60000;10" "string|Level4Stats|900;60000;10"
    "bool|ShownTutorialMapLevel-1|true" "bool|ShownTutorialMapLevel1|true"
    "bool|ShownTutorialShopLevel3|true"
  )
  local entry t n v out=()
  for entry in "${values[@]}"; do
    IFS='|' read -r t n v <<<"$entry"
    if [[ $keys == *",$n,"* ]]; then
      [[ -n $type ]] || continue
      t=$type
      v=$text
    fi
    out+=("$t|$n|$v")
  done
  write_profile_of Vera "${out[@]}"
}

stop_game() {
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
}

for row in "${rows[@]}"; do
  IFS='|' read -r name key type text warnings start <<<"$row"
  echo "row $name: $key ${type:-left out} \"$text\""
  rm -f "$profile"
  write_profile "$key" "$type" "$text"
  start_game
  skip_logos
  wait_scene GMainMenuScene
  click 240 358 # Play
  wait_scene GMapScene
  if [[ $start == anew ]]; then
    wait_scene GComicsScene
    shot "${name}_comic"
    click 920 740 # the comic's Next
    wait_scene GGamePlayScene
  else
    shot "${name}_map"
    click 955 714 # the map's Play
    wait_scene GGameShopScene
  fi
  shot "${name}_level"
  while [[ -n $warnings ]]; do
    warning=${warnings%%; then *}
    [[ $warnings == *"; then "* ]] && warnings=${warnings#*; then } || warnings=
    count=$(log_text | grep -cF "WRN: $warning" || true)
    ((count == 1)) || fail "$name: the log has the line \"$warning\" $count times, not once"
  done
  expect_no_errors
  stop_game
done
echo "velmora damaged profile test passed"
