#!/usr/bin/env bash
# The sounds the game holds decoded, as a player hears them. From the logos to the main menu, the
# player screens and back to the menu, every screen shown writes which sounds it holds decoded
# whole (debug log, VELMORA_LOG_LEVEL=0): only files of cues played before it may be among them,
# and the button cues the player heard are. In a fresh home on a private Xvfb server.
#
#   velmora_frontend_sounds_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3

# shellcheck source=velmora_test_lib.sh
source "$(dirname "$0")/velmora_test_lib.sh"
export VELMORA_LOG_LEVEL=0

start_game
skip_logos
wait_scene GMainMenuScene
wait_scene GSelectPlayerInputNameScene
click 512 328 # the name field
type_text Ada
click 587 524 # OK
wait_scene GSelectPlayerScene 2
click 512 241 # Ada's row
click 657 596 # OK
wait_scene GMainMenuScene 2
shot main_menu
click 240 718 # Quit
wait_exit
expect_no_errors

# Each "Decoded sounds" line against the files of the cues played before it ("Sound played: cue,
# file"); the last line is the main menu's second showing, after the clicks.
report=$(log_text | awk '
  /^DBG: Sound played: / {
    file = $0
    if (sub(/^DBG: Sound played: [^,]*, /, "", file)) played[file] = 1
    next
  }
  /^DBG: Decoded sounds: / {
    ++screens
    list = $0
    sub(/^DBG: Decoded sounds: [0-9]+, [0-9]+ KiB(: )?/, "", list)
    last = list
    n = split(list, parts, "; ")
    for (i = 1; i <= n; ++i) {
      file = parts[i]
      sub(/ [0-9]+ KiB$/, "", file)
      if (!(file in played)) unplayed = unplayed " " file
    }
  }
  END { printf "%d\n%s\n%s\n", screens, unplayed, last }')
screens=$(sed -n 1p <<<"$report")
unplayed=$(sed -n 2p <<<"$report")
last=$(sed -n 3p <<<"$report")
((screens >= 5)) || fail "only $screens screens wrote their decoded sounds"
[[ -z $unplayed ]] || fail "sounds decoded that no cue played:$unplayed"
[[ $last == *"sounds/ButtonClick.wav"* ]] || fail "the clicked button's sound is not decoded: $last"
if log_text | grep -q "Could not decode sound"; then fail "a sound could not be decoded"; fi
echo "decoded at the last menu: $last"
