#!/usr/bin/env bash
# The clients' waiting line through the real velmora program, played with xdotool on a private
# Xvfb server in a fresh home, on a level of the first club and the first level of the second.
# A player who has reached the level starts it from the map; the first client comes in at the
# left door. When the next group comes in there, the client who waited steps back to the place
# below the door, where the player sees her and drags her onto a dance pad. On 1.2 the client at
# the door is seated first: the one below steps forward to the door and is dragged from there.
# Each client let go over her pad is seated on it. Each step is saved as a screenshot and checked;
# the log must have no error line.
#
# Groups keep coming in while the script plays, and a loaded machine may take seconds between two
# steps: the debug log's NewClient cue counts the groups come in, and each look at the line
# expects what that count makes of it. Clients are told apart by two colours, the ring at their
# feet and their top, so that a newcomer is never taken for the client dragged away.
#
# With VELMORA_QUEUE_DROP=off each client is carried over her pad and let go on bare floor
# instead, which sends her back to the line: the script must then fail, saying that she is not
# on her pad (CTest runs it so, to show that the check can fail).
#
#   velmora_queue_test.sh <velmora binary> <folder holding assets/> <screenshot folder>
#
# Run it under xvfb-run (CTest does); the screen must be 1280 x 1024.
set -euo pipefail
binary=$1
game_dir=$2
shots=$3

# shellcheck source=velmora_test_lib.sh
source "$(dirname "$0")/velmora_test_lib.sh"
export VELMORA_LOG_LEVEL=0

# The position of a node of the level scene every club shares (assets/levels/setting1/Level.vscn,
# built from content/levels/setting1/Level.vscn), found by its name under a named parent: "x y".
scene_point() {
  python3 - "$game_dir/assets/levels/setting1/Level.vscn" "$1" "$2" <<'PY'
import sys
import xml.etree.ElementTree as ET
path, parent, child = sys.argv[1:]
def name(node):
    for s in node.findall("./Properties/string"):
        if s.get("Name") == "Name":
            return s.get("Value")
for holder in ET.parse(path).iter("SceneNode"):
    if name(holder) != parent:
        continue
    for node in holder.findall("SceneNode"):
        if name(node) == child:
            for v in node.findall("./Properties/vector3d"):
                if v.get("Name") == "Position":
                    x, y = v.get("Value").split(";")[:2]
                    print(round(float(x)), round(float(y)))
                    sys.exit(0)
sys.exit("no %s in %s" % (child, parent))
PY
}

# Design points, read from the level scene so that a moved place moves the checks with it.
# The line's places: the feet of the client waiting at the door and of the one below it.
read -r -a front <<<"$(scene_point AppearLocations Door1)"
read -r -a back <<<"$(scene_point AppearLocations Door2)"
# The dance pads' middles. A level's pads take the middle slots of a layout, DancePadsLayout4
# for an even count and DancePadsLayout5 for an odd one, in the order of their names. 1.2 has
# two pads: DancePad1 and DancePad2 take Slot2 and Slot3 of the four, the top row from the left.
# 2.1 has three: DancePad1 to DancePad3 take Slot2 to Slot4 of the five, DancePad2 the top left.
read -r -a pad_1_2_left <<<"$(scene_point DancePadsLayout4 Slot2)"
read -r -a pad_1_2_right <<<"$(scene_point DancePadsLayout4 Slot3)"
read -r -a pad_2_1_left <<<"$(scene_point DancePadsLayout5 Slot3)"
# Bare floor, on no place in either layout: a client let go there goes back to the line.
off_pad=(560 740)
for point in front back pad_1_2_left pad_1_2_right pad_2_1_left; do
  declare -n coordinates=$point
  ((${#coordinates[@]} == 2)) || fail "no $point in the level scene"
  unset -n coordinates
done
# The clients' colours: the ring at the feet is the game's colour sign
# (game/level/ClientColors.cpp), the top the client's own (content/characters/<client>.txt, from
# content/style/palette.txt).
blue=0,104,245 red=245,0,0 green=34,205,0 magenta=194,0,235 cyan=0,196,208
white=255,255,255
pink=247,161,196 teal=31,163,163 orange=255,138,61

# The rectangles that tell a client waiting at a place of the line apart, her feet at (x, y): her
# ring's left edge (the wish bubble of the client behind may cover its front) and her top.
look_boxes() {
  local x=$1 y=$2 look=$3
  echo "$((x - 25)) $((y - 4)) $((x - 13)) $((y + 4)) ${look%/*}"
  echo "$((x - 8)) $((y - 58)) $((x + 12)) $((y - 42)) ${look#*/}"
}

# The rectangles that show nobody waits at a place of the line: no client's ring there.
free_boxes() {
  local x=$1 y=$2 colour
  for colour in "$blue" "$red" "$green" "$magenta" "$cyan"; do
    echo "$((x - 25)) $((y - 4)) $((x - 13)) $((y + 4)) $colour"
  done
}

# The rectangles to look at for what a place of the line at (x, y) should show: a look or "free".
place_boxes() {
  if [[ $3 == free ]]; then free_boxes "$1" "$2"; else look_boxes "$1" "$2" "$3"; fi
}

# Whether the counts of a place's rectangles show what it should (a look or "free").
place_shown() {
  local what=$1
  shift
  if [[ $what == free ]]; then
    (($1 + $2 + $3 + $4 + $5 == 0))
  else
    (($1 >= 4 && $2 >= 6))
  fi
}

# Whether the line shows what it should: at the door, and below it.
line_shows() {
  local file=$1 at_front=$2 at_back=$3 split
  local -a boxes counts
  mapfile -t boxes < <(place_boxes "${front[@]}" "$at_front")
  split=${#boxes[@]}
  mapfile -t -O "$split" boxes < <(place_boxes "${back[@]}" "$at_back")
  mapfile -t counts < <(colour_counts "$shots/$file.png" "${boxes[@]}")
  place_shown "$at_front" "${counts[@]:0:split}" && place_shown "$at_back" "${counts[@]:split}"
}

# A client on a pad stands a little above its middle, higher as she dances, and her ring may lie
# on the pad's rim, which takes her colour when she is set down
# (ClientMountPoint in content/levels/common/LocationConfigs.xml, ClientDragDrop::setDown).
# What the script looks at on the pad at (x, y): her top, the pad's drop glow (lit while a
# client is carried; its left end lies on bare floor), and the rim's top left part.
pad_boxes() {
  local x=$1 y=$2 look=$3
  echo "$((x - 8)) $((y - 96)) $((x + 14)) $((y - 66)) ${look#*/}"
  echo "$((x - 110)) $((y - 8)) $((x - 96)) $((y + 4)) $white"
  echo "$((x - 60)) $((y - 48)) $((x - 40)) $((y - 34)) ${look%/*} 30"
}

# Counts of the pad's rectangles for a look: top, glow, rim (sets pad_counts).
count_pad() {
  local -a boxes
  mapfile -t boxes < <(pad_boxes "$2" "$3" "$4")
  mapfile -t pad_counts < <(colour_counts "$shots/$1.png" "${boxes[@]}")
}

# Whether a screenshot taken while a client is held shows her over the pad at (x, y), set down
# on it, and its glow lit: the client of the look, or, when a group came in after the given count
# of groups, the newcomer of the other look given (a press at the door as she came in took her).
# Sets carried to the looks she may have.
held_over() {
  local file=$1 x=$2 y=$3 look=$4 newcomer=${5:-} groups_then=${6:-0}
  carried=
  count_pad "$file" "$x" "$y" "$look"
  ((pad_counts[1] > 3)) || return 1
  ((pad_counts[0] >= 6)) && carried=$look
  if [[ -n $newcomer ]] && (($(groups_in) > groups_then)); then
    count_pad "$file" "$x" "$y" "$newcomer"
    ((pad_counts[0] >= 6)) && carried="$carried $newcomer"
  fi
  [[ -n $carried ]]
}

# Whether a screenshot shows a client of one of the looks seated on the pad at (x, y): her top
# over it, its rim in her colour, its glow off.
seated_on() {
  local file=$1 x=$2 y=$3 look
  for look in $4; do
    count_pad "$file" "$x" "$y" "$look"
    ((pad_counts[0] >= 6 && pad_counts[1] == 0 && pad_counts[2] >= 40)) && return 0
  done
  return 1
}

# How many groups have come in so far.
groups_in() { log_text | grep -c '^DBG: Sound played: NewClient,' || true; }

# Takes a screenshot that a count of groups come in describes: the count read before it and the
# count read after it agree. Sets groups.
observe() {
  local file=$1 before
  for _ in $(seq 1 50); do
    before=$(groups_in)
    import -window root "$shots/$file.png"
    groups=$(groups_in)
    ((before == groups)) && return 0
  done
  fail "groups kept coming in while $file.png was taken"
}

# Takes screenshots until the line shows what the count of groups come in makes of it, up to the
# given seconds: the function named (given the count) sets expected_front and expected_back, or
# returns 1 for a count it does not expect. Sets groups.
wait_line() {
  local file=$1 expect=$2 what=$3 seconds=$4 start=$SECONDS
  while ((SECONDS - start <= seconds)); do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting: $what"
    observe "$file"
    if "$expect" "$groups" && line_shows "$file" "$expected_front" "$expected_back"; then
      return 0
    fi
    sleep 0.3
  done
  fail "$what ($file.png, $groups groups come in)"
}

# Takes screenshots until a condition on one holds, up to the given seconds.
wait_shot() {
  local file=$1 what=$2 seconds=$3 start=$SECONDS
  shift 3
  while ((SECONDS - start <= seconds)); do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting: $what"
    import -window root "$shots/$file.png"
    "$@" && return 0
    sleep 0.3
  done
  fail "$what ($file.png)"
}

# The client of the look pressed at (x0, y0) and carried in steps to the pad at (px, py): while
# held over it she is shown set down on it. Let go there (or, with VELMORA_QUEUE_DROP=off, on
# bare floor), she is seated on it. The last two arguments are held_over's.
drag() {
  local x0=$1 y0=$2 px=$3 py=$4 file=$5 look=$6 newcomer=${7:-} groups_then=${8:-0} step
  xdotool mousemove "$(sx "$x0")" "$(sy "$y0")"
  sleep 0.2
  xdotool mousedown 1
  for step in 1 2 3 4 5 6; do
    xdotool mousemove "$(sx $((x0 + (px - x0) * step / 6)))" "$(sy $((y0 + (py - y0) * step / 6)))"
    sleep 0.1
  done
  wait_shot "${file}_held" \
    "the client pressed at ($x0, $y0) is not shown on the pad at ($px, $py)" 10 held_over "${file}_held" "$px" "$py" "$look" "$newcomer" "$groups_then"
  if [[ ${VELMORA_QUEUE_DROP:-} == off ]]; then
    xdotool mousemove "$(sx "${off_pad[0]}")" "$(sy "${off_pad[1]}")"
    sleep 0.3
  fi
  xdotool mouseup 1
  xdotool mousemove "$(sx "${off_pad[0]}")" "$(sy "${off_pad[1]}")"
  wait_shot "$file" "the client dragged onto the pad at ($px, $py) is not on it" 10 \
    seated_on "$file" "$px" "$py" "$carried"
  [[ $carried == "$look" ]] ||
    echo "a group came in at the door as she was pressed there: the newcomer may be the one seated"
}

# The profile of a player who has reached the level, its tutorials seen and switched off.
write_profile() {
  local level=$1
  local values=(
    "int|MaxUnlockedLevelIndex|$((level - 1))" "int|LevelIndex|$level"
    "int|LastCompletedLevelIndex|$((level - 1))"
    "bool|SoundOn|true" "bool|MusicOn|true" "float|SoundVolume|50" "float|MusicVolume|50"
    "bool|WindowsCursor|false" "bool|FullScreen|true" "bool|DragViaClick|false"
    "bool|ShowTutorialOn|false" "int|PlayerDifficulty|1"
    "bool|ShownTutorialMapLevel-1|true" "bool|ShownTutorialMapLevel1|true"
  )
  local n
  for ((n = 1; n < level; ++n)); do
    values+=("string|Level${n}Stats|900;60000;10")
  done
  write_profile_of Lena "${values[@]}"
}

stop_game() {
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
}

# The line as the groups come in (the first, second and third client's looks: first, second,
# third). Before any drag: the first client alone at the door, then the second at the door and
# the first below it; the line is full, so the third waits outside.
before_drags() {
  case $1 in
    1) expected_front=$first expected_back=free ;;
    2) expected_front=$second expected_back=$first ;;
    *) return 1 ;;
  esac
}
only_second_in() {
  (($1 == 2)) && before_drags 2
}
# The second seated: the first steps forward to the door, until the third comes in there and she
# steps back again (a slow machine may not show the step forward before that).
second_seated() {
  case $1 in
    2) expected_front=$first expected_back=free ;;
    3) expected_front=$third expected_back=$first ;;
    *) return 1 ;;
  esac
}

# name|level number|what follows the step back ("forward": the second client, at the door, is
# seated on the left pad so that the first steps forward, and she is dragged from the door onto
# the right pad; "drag": the first client is dragged onto the left pad from below the door)|the
# first, second and third client's looks (ring/top, from the level's queue in
# content/levels/common/LevelConfigs.xml)
rows=(
  "first_club_1_2|2|forward|$blue/$pink|$red/$pink|$green/$pink"
  "second_club_2_1|12|drag|$red/$teal|$red/$orange|"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name level then first second third <<<"$row"
  [[ -z ${VELMORA_QUEUE_ROW:-} || $name == "$VELMORA_QUEUE_ROW" ]] || continue
  echo "row $name"
  rm -f "$profile"
  write_profile "$level"
  play_current_level
  # The first level of the second club opens in the upgrade shop; its Play leaves it.
  for _ in $(seq 1 300); do
    (($(scene_count GGameShopScene) + $(scene_count GGamePlayScene) > 0)) && break
    sleep 0.1
  done
  if (($(scene_count GGameShopScene) > 0)); then
    wait_scene GGameShopScene
    click 945 46
  fi
  wait_scene GGamePlayScene
  wait_scene GGameBriefingScene
  click 512 608
  # A level may introduce a new client type before the day starts.
  for _ in $(seq 1 20); do
    (($(scene_count GGameNewClientScene) > 0)) && break
    sleep 0.1
  done
  if (($(scene_count GGameNewClientScene) > 0)); then
    click 512 608
  fi
  wait_scene GGamePlayScene 2
  # The first client waits at the door, nobody below it; a slow machine may show the next step
  # already.
  wait_line "${name}_open" before_drags "the first client did not come in at the door" 30
  ((groups == 1)) || echo "the next group had come in before ${name}_open.png"
  # The next group comes in at the door, and the one who waited steps back below it.
  wait_line "${name}_stepped_back" only_second_in \
    "the client waiting at the door did not step back below it as the next group came in" 60

  if [[ $then == forward ]]; then
    drag "${front[0]}" $((front[1] - 40)) "${pad_1_2_left[@]}" "${name}_front_dragged" "$second"
    wait_line "${name}_stepped_forward" second_seated \
      "the client below the door did not step forward to it" 10
    ((groups == 2)) || echo "the next group came in before the step forward was seen"
    # She is dragged from where she stands now. At the door she may step back as she is pressed,
    # when the next group comes in: the newcomer is then the one carried.
    if ((groups == 2)); then
      drag "${front[0]}" $((front[1] - 40)) "${pad_1_2_right[@]}" "${name}_dragged" "$first" \
        "$third" 2
    else
      drag "${back[0]}" $((back[1] - 40)) "${pad_1_2_right[@]}" "${name}_dragged" "$first"
    fi
  else
    # The player aims at her where she now stands and drags her onto the top-left pad.
    drag "${back[0]}" $((back[1] - 40)) "${pad_2_1_left[@]}" "${name}_dragged" "$first"
  fi
  expect_no_errors
  stop_game
done
echo "velmora queue test passed"
