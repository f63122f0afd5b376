#!/usr/bin/env bash
# The end of the story through the real velmora program, played with xdotool on a private Xvfb
# server in a fresh home: a player is made, and the profile is then moved on as the game leaves
# it after the last level but one (every level before the last won). The map's Play opens the
# last level through the shop; the typed cheat code and its keys win it at the master goal. The
# win asks for the final credits in the saved profile; the result screen's Next rolls them over
# the main menu (the last comic's pictures and words, then the credits), a click ends them, and
# the profile no longer asks for them. Screens are saved as screenshots and checked; the log must
# have no error line.
#
#   velmora_ending_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3

# shellcheck source=velmora_test_lib.sh
source "$(dirname "$0")/velmora_test_lib.sh"

# Sets int and bool values of the player in the profile file (UTF-16), adding missing ones.
edit_profile() {
  python3 - "$profile" "$@" <<'PY'
import re, sys
path, pairs = sys.argv[1], sys.argv[2:]
raw = open(path, "rb").read()
text = raw.decode("utf-16")
# The player's own values: the first player's element (the common profile comes before it).
start = text.index("<Profile ")
end = text.index("</Profile>", start)
player = text[start:end]
for pair in pairs:
    kind, rest = pair.split(":", 1)
    key, value = rest.split("=", 1)
    element = '<%s Name="%s" Value="%s"/>' % (kind, key, value)
    pattern = r'<%s Name="%s" Value="[^"]*"/>' % (kind, re.escape(key))
    if re.search(pattern, player):
        player = re.sub(pattern, element, player)
    else:
        at = player.rindex("</Parameters>") if "</Parameters>" in player else len(player)
        player = player[:at] + element + "\r\n" + player[at:]
text = text[:start] + player + text[end:]
open(path, "wb").write(text.encode("utf-16"))
PY
}

profile_has() { profile_text | grep -q "$1"; }

# ---- a new player, then the profile as the last level but one leaves it ----
start_game
skip_logos
wait_scene GSelectPlayerInputNameScene
type_text Eve
xdotool key Return
wait_scene GSelectPlayerScene 2
xdotool key Return
wait_scene GMainMenuScene 2
click 240 718 # Quit
wait_exit
[[ -f $profile ]] || fail "no profile was saved"
edit_profile int:LevelIndex=43 int:MaxUnlockedLevelIndex=42 int:LastCompletedLevelIndex=42 \
  int:S4_LevelIndex=9 bool:ShowTutorialOn=false
profile_has 'ShowFinalCredits" Value="true"' && fail "the final credits were asked for too early"

# ---- the last level from the map, through the shop ----
start_game
skip_logos
wait_scene GMainMenuScene
click 240 358 # Play
wait_scene GMapScene
(($(scene_count GComicsScene) == 0)) || fail "a player this far got the opening comic"
shot map_last_level
# The last act's last level is the current one (its button in the current look).
expect_pixel map_last_level 859 720 220,68,122 "level 4.10's button as the current level"
click 955 714 # Play
wait_scene GGameShopScene
shot shop
click 945 46 # Continue
wait_scene GGamePlayScene
wait_scene GGameBriefingScene
click 512 608
for _ in $(seq 1 30); do
  (($(scene_count GGameNewClientScene) > 0)) && break
  (($(scene_count GGamePlayScene) > 1)) && break
  sleep 0.2
done
if (($(scene_count GGameNewClientScene) > 0)); then click 512 608; fi
wait_scene GGamePlayScene 2
# The cheats: the typed code, the money up to the master goal, then End wins the level.
type_text grooveon
sleep 0.5
xdotool key e
sleep 0.5
xdotool key End
# The awards won (the whole game's among them) come first, each closed with its button, then
# the result screen.
awards_closed=0
for _ in $(seq 1 150); do
  (($(scene_count GLevelCompletedScene) > 0)) && break
  if (($(scene_count GAwardUnlockedScene) > awards_closed)); then
    sleep 0.6
    ((awards_closed == 0)) && shot award
    click 512 554
    awards_closed=$((awards_closed + 1))
  fi
  sleep 0.2
done
((awards_closed > 0)) || fail "winning the last level unlocked no award"
wait_scene GLevelCompletedScene
shot level_completed
wait_profile "the last level's win did not ask for the final credits" \
  profile_has 'ShowFinalCredits" Value="true"'

# ---- Next: the final credits over the main menu, until a click ----
click 727 674
wait_scene GMainMenuScene 2
# The credits' panel stands where the menu was (the menu's pink Play button is gone) and rolls;
# the check takes the screenshot again until the panel is there.
expect_pixel_changed final_credits 240 358 183,55,102 "the menu's Play button behind the credits" 60
# Stills of the roll for the eye, through a pass (35 s of the game's time) into the next: the
# credits show only in the panel's straight middle, and the next pass rises in as the last line
# leaves.
still=0
for wait in 6 12 14 3; do
  sleep "$wait"
  still=$((still + 1))
  shot "final_credits_roll$still"
done
wait_profile "the final credits would roll again" \
  eval "! profile_has 'ShowFinalCredits\" Value=\"true\"'"
click 320 400
shot menu_after_credits
# The menu's Play button is back (in its resting or its focused look).
expect_pixel menu_after_credits 240 358 183,55,102 "the menu's Play button after the credits" 60

click 240 718 # Quit
wait_exit
expect_no_errors
echo "velmora ending test passed"
