#!/usr/bin/env bash
# The end of the story through the real velmora program, played with xdotool on a private Xvfb
# server in a fresh home: a player is made, and the profile is then moved on as the game leaves
# it after the last level but one (every level before the last won). The map's Play opens the
# last level through the shop; the typed cheat code and its keys win it at the master goal. The
# win asks for the final credits in the saved profile; the result screen's Next rolls them over
# the main menu (the last comic's pictures and words, then the credits), rising through the
# panel's straight middle and never over its rounded ends, nothing of them shows beside the
# rounded corners, a click ends them, and the profile no longer asks for them. Screens are saved
# as screenshots and checked; the log must have no error line.
#
#   velmora_ending_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024. VELMORA_CHEATS_BUILT=0 (a
# build without the debug keys, which win the level) skips it with exit code 77.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3

if [[ ${VELMORA_CHEATS_BUILT:-1} == 0 ]]; then
  echo "velmora ending test skipped: the build has no debug keys to win the last level with"
  exit 77
fi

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

# How many pixels of a design rectangle differ (beyond a little noise) between two screenshots.
changed_pixels() {
  local x0 y0 x1 y1 count
  x0=$(sx "$3") y0=$(sy "$4") x1=$(sx "$5") y1=$(sy "$6")
  local area="$((x1 - x0))x$((y1 - y0))+$x0+$y0"
  count=$(compare -metric AE -fuzz 10% "$shots/$1.png[$area]" "$shots/$2.png[$area]" null: 2>&1 ||
    true)
  printf '%.0f\n' "$count"
}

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
# The roll rises through the panel's straight middle (design y 92 to 676, between its rounded
# ends) at 40 pixels a second: its head rises in at the foot of the middle and reaches the top
# after about 15 s. Screenshots every 2 s till one after it did (later on a slow machine): the
# middle changes from one to the next, the lines just inside both ends see the roll pass, and
# the rounded ends stay as they were.
shot final_credits_roll0
foot_passed=0
head_reached=0
for ((i = 1; i <= 20; i++)); do
  sleep 1.4
  before=final_credits_roll$((i - 1))
  now=final_credits_roll$i
  shot "$now"
  (($(changed_pixels "$before" "$now" 240 93 784 675) > 2000)) ||
    fail "the credits did not roll between $before.png and $now.png"
  for band in "60 91" "677 708"; do
    read -r top bottom <<<"$band"
    changed=$(changed_pixels final_credits_roll0 "$now" 244 "$top" 776 "$bottom")
    ((changed <= 20)) || fail "the roll drew on the panel's rounded end (design y $top to" \
      "$bottom) in $now.png: $changed pixels changed"
  done
  # The shot after the roll came into the line under the head: it now rises past the head.
  ((head_reached)) && break
  (($(changed_pixels "$before" "$now" 240 660 784 675) > 200)) && foot_passed=1
  (($(changed_pixels "$before" "$now" 240 93 784 108) > 200)) && head_reached=1
done
((foot_passed)) || fail "the roll never passed the foot of the panel's middle"
((head_reached)) || fail "the roll never reached the head of the panel's middle"
wait_profile "the final credits would roll again" \
  eval "! profile_has 'ShowFinalCredits\" Value=\"true\"'"
click 320 400
shot menu_after_credits
# The menu's Play button is back (in its resting or its focused look).
expect_pixel menu_after_credits 240 358 183,55,102 "the menu's Play button after the credits" 60
# Just outside the panel's rounded top corners, yet inside its square bounds, the credits left
# the menu's background as it is without them: nothing squares the panel off.
for x in 233 791; do
  during=$(pixel "$shots/final_credits_roll0.png" "$(sx "$x")" "$(sy 65)")
  expect_pixel menu_after_credits "$x" 65 "$during" \
    "beside the credits panel's rounded corner (there $during while they rolled)" 6
done

click 240 718 # Quit
wait_exit
expect_no_errors
echo "velmora ending test passed"
