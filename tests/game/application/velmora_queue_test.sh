#!/usr/bin/env bash
# The clients' waiting line through the real velmora program, played with xdotool on a private
# Xvfb server in a fresh home, on a level of the first club and the first level of the second.
# A player who has reached the level starts it from the map; the first client comes in at the
# left door. When the next group comes in there, the client who waited steps back to the place
# below the door, where the player sees her and drags her onto a dance pad; the place below the
# door is bare floor again. Each step is saved as a screenshot and checked; the log must have no
# error line.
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

# A point of the coloured ring at the feet of a client waiting at each place of the line (its
# left edge: the wish bubble of the client behind may cover its front) and a point of her body.
front_ring=(29 330)
back_ring=(29 505)
back_body=(50 466)
# Free dance pads' middles: the top-left and top-right pads of the first layouts.
pad=(300 552)
other_pad=(480 552)

# A press at (x0, y0) dragged in steps to (x1, y1), a screenshot taken while held, and released:
# while she is held, the ring point (rx, ry) she was taken from must not show her ring colour.
drag() {
  local x0=$1 y0=$2 x1=$3 y1=$4 file=$5 rx=$6 ry=$7 colour=$8 step
  xdotool mousemove "$(sx "$x0")" "$(sy "$y0")"
  sleep 0.2
  xdotool mousedown 1
  for step in 1 2 3 4 5 6; do
    xdotool mousemove "$(sx $((x0 + (x1 - x0) * step / 6)))" "$(sy $((y0 + (y1 - y0) * step / 6)))"
    sleep 0.1
  done
  shot "$file"
  near "$(pixel "$shots/$file.png" "$(sx "$rx")" "$(sy "$ry")")" "$colour" 30 &&
    fail "the client pressed at ($x0, $y0) was not picked up ($file.png)"
  xdotool mouseup 1
  xdotool mousemove "$(sx 600)" "$(sy 740)"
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

# Waits until a pixel of a fresh screenshot is about a colour (up to the given seconds).
wait_colour() {
  local file=$1 x=$2 y=$3 colour=$4 what=$5 seconds=$6
  local got
  for _ in $(seq 1 $((seconds * 2))); do
    import -window root "$shots/$file.png"
    got=$(pixel "$shots/$file.png" "$(sx "$x")" "$(sy "$y")")
    near "$got" "$colour" 30 && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting: $what"
    sleep 0.5
  done
  fail "$what: pixel ($x, $y) of $file.png is $got, expected about $colour"
}

stop_game() {
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
}

# name|level number|what follows the step back: "forward" seats the client at the door so
# that the one below steps forward, "drag" takes the one below from where she stands
rows=("first_club_1_2|2|forward" "second_club_2_1|12|drag")
for row in "${rows[@]}"; do
  IFS='|' read -r name level then <<<"$row"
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
  # The first client waits at the door; nobody yet below it.
  shot "${name}_open"
  ring=$(pixel "$shots/${name}_open.png" "$(sx "${front_ring[0]}")" "$(sy "${front_ring[1]}")")
  floor=$(pixel "$shots/${name}_open.png" "$(sx "${back_ring[0]}")" "$(sy "${back_ring[1]}")")
  near "$ring" "$floor" 30 && fail "no client waits at the door in ${name}_open.png"
  near "$(pixel "$shots/${name}_open.png" "$(sx 20)" "$(sy "${back_ring[1]}")")" "$floor" 30 ||
    fail "somebody already stands below the door in ${name}_open.png"
  # The next group comes in at the door, and the one who waited steps back below it: her ring
  # is seen there.
  wait_colour "${name}_stepped_back" "${back_ring[@]}" "$ring" \
    "the client waiting at the door did not step back below it" 60
  shot "${name}_stepped_back"
  near "$(pixel "$shots/${name}_stepped_back.png" "$(sx "${front_ring[0]}")" \
    "$(sy "${front_ring[1]}")")" "$floor" 30 && fail "nobody came in at the door"

  if [[ $then == forward ]]; then
    # The client at the door is seated on the top-left pad: the one below steps forward to the
    # door, where the player drags her onto the other pad.
    newcomer=$(pixel "$shots/${name}_stepped_back.png" "$(sx "${front_ring[0]}")" \
      "$(sy "${front_ring[1]}")")
    drag 50 290 "${pad[@]}" "${name}_front_held" "${front_ring[@]}" "$newcomer"
    wait_colour "${name}_stepped_forward" "${front_ring[@]}" "$ring" \
      "the client below the door did not step forward to it" 5
    near "$(pixel "$shots/${name}_stepped_forward.png" "$(sx "${back_ring[0]}")" \
      "$(sy "${back_ring[1]}")")" "$floor" 30 || fail "the place below the door did not free"
    drag 50 290 "${other_pad[@]}" "${name}_held" "${front_ring[@]}" "$ring"
  else
    # The player aims at her where she now stands and drags her onto the top-left pad.
    drag "${back_body[@]}" "${pad[@]}" "${name}_held" "${back_ring[@]}" "$ring"
  fi
  # Let go over the pad, she stays on it: the place she was taken from does not show her ring.
  sleep 1
  shot "${name}_dragged"
  [[ $then == forward ]] && at=("${front_ring[@]}") || at=("${back_ring[@]}")
  near "$(pixel "$shots/${name}_dragged.png" "$(sx "${at[0]}")" "$(sy "${at[1]}")")" "$ring" 30 &&
    fail "the client dragged onto the pad went back (${name}_dragged.png)"
  expect_no_errors
  stop_game
done
echo "velmora queue test passed"
