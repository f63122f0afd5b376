#!/usr/bin/env bash
# Start-up of the velmora program (release build, private Xvfb, null audio, a fresh home) beside
# a bare SDL2 + OpenGL window that only clears and swaps (bench/startup), run in turn in the same
# environment: milliseconds from exec to the first drawn frame, to the logos on screen and to the
# main menu (the logos skipped with clicks as soon as they show), the main thread's CPU time up to
# the first frame, and resident memory at the main menu (the bare window's half a second after its
# first frame). Prints each round, the medians, the game against the bare window round by round
# (median and spread), the rules' floor for the main menu beside its time, and the textures the
# game holds at the main menu (its debug log line, VELMORA_LOG_LEVEL=0).
#
# Each program is started by one reader, velmora_log_watch (bench/startup), which follows its log
# and stamps each line as it appears; the script waits on that reader's output and starts nothing
# while a program is timed but the one clicker that skips the logos. (It used to start iconv, tr
# and grep every 5 ms to read the log, which on two cores took most of the time it measured.)
#
# The floor: the last logo stays 1000 ms, and the intro's bar grows by 1/50 of the total weight
# per call of its update hook (at best one call every 40 ms: a 30 ms interval on updates at
# least 20 ms apart) while a loading step runs every third call (more than 100 ms apart); the
# bar can never pass the steps already run, so the menu opens at call 57: 1000 + 57 x 40 ms
# after the logos are skipped.
#
#   bench/velmora_startup.sh [runs]      (builds the release preset first)
#   taskset -c 0,1 bench/velmora_startup.sh 9      (the programs and Xvfb on two cores)
#
# VELMORA_BENCH_BEFORE=<a velmora binary> runs that build too, in turn with the others (from the
# same folder and content), and prints it beside the current one, paired round by round: a change
# measured before and after in the same run. VELMORA_BENCH_BEFORE_DIR=<a folder holding assets/
# and assets.vca> runs the "before" program (this build's own when VELMORA_BENCH_BEFORE is not
# set) from that folder instead: a change of the content measured the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

if [[ -z ${VELMORA_BENCH_INNER:-} ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" \
    --target velmora demo_content velmora_bare_window velmora_log_watch >/dev/null
  export VELMORA_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$runs"
fi

game_dir=$PWD/build/release
binary=$game_dir/game/application/velmora
bare=$game_dir/bench/startup/velmora_bare_window
watch=$game_dir/bench/startup/velmora_log_watch
export LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null DBUS_SESSION_BUS_ADDRESS=disabled:
unset XDG_DATA_HOME XDG_RUNTIME_DIR

floor_ms=$((1000 + 57 * 40))
textures_file=$(mktemp)
trap 'rm -f "$textures_file"' EXIT

# Reads the reader's lines (on descriptor $watch_fd) until one holds $1, or has been read before
# (lines come in any order; the first of each text waited for is kept): its wall time and CPU time
# in microseconds and its text are left in seen_time, seen_cpu and seen_text. Gives up when the
# program has ended or after $2 seconds.
declare -A seen_times seen_cpus seen_texts
waited_for=("=start" "=exit" "First frame drawn" "Scene shown: GLogosScene"
  "Scene shown: GMainMenuScene" "Live textures:")
await() {
  local deadline=$((SECONDS + $2)) stamp cpu text key
  while [[ -z ${seen_times[$1]:-} ]] && ((SECONDS < deadline)); do
    if read -r -t 1 -u "$watch_fd" stamp cpu text; then
      for key in "${waited_for[@]}"; do
        # The textures line is logged at each scene shown; the menu's is the one wanted.
        if [[ $key == "Live textures:" && -z ${seen_times["Scene shown: GMainMenuScene"]:-} ]]; then
          continue
        fi
        if [[ $text == *"$key"* && -z ${seen_times[$key]:-} ]]; then
          seen_times[$key]=$stamp seen_cpus[$key]=$cpu seen_texts[$key]=$text
        fi
      done
      if [[ $text == =exit* ]]; then break; fi
    elif (($? <= 128)); then
      break
    fi
  done
  if [[ -z ${seen_times[$1]:-} ]]; then return 1; fi
  seen_time=${seen_times[$1]} seen_cpu=${seen_cpus[$1]} seen_text=${seen_texts[$1]}
}
resident_kib() {
  local key value rest
  while read -r key value rest; do
    if [[ $key == VmRSS: ]]; then
      echo "$value"
      return
    fi
  done <"/proc/$1/status"
}
# Starts the program ($2 onwards, from the current folder) under the reader of the log $1.
start_watched() {
  seen_times=() seen_cpus=() seen_texts=()
  exec {watch_fd}< <(exec "$watch" "$@")
  watcher=$!
  await "=start" 30 || fail "the reader did not start"
  start_time=$seen_time
  pid=${seen_text#=start }
}
# Stops the program and its reader.
stop_watched() {
  kill "$pid" 2>/dev/null || true
  await "=exit" 30 || true
  exec {watch_fd}<&-
  wait "$watcher" 2>/dev/null || true
}
fail() {
  echo "velmora_startup.sh: $1" >&2
  exit 1
}

game_run() {
  local binary=$1 dir=${2:-$game_dir} home log frame cpu logos menu rss textures="" clicker
  home=$(mktemp -d)
  log=$home/.local/share/Korvath/Velmora/Velmora.log
  cd "$dir"
  HOME=$home VELMORA_LOG_LEVEL=0 start_watched "$log" "$binary"
  await "First frame drawn" 120 || fail "no first frame from $binary"
  frame=$(((seen_time - start_time) / 1000))
  cpu=$((seen_cpu / 1000))
  # The logos scene is shown before its first frame is drawn: the logos are on screen with the
  # later of the two.
  await "Scene shown: GLogosScene" 120 || fail "no logos from $binary"
  logos=$(((seen_time - start_time) / 1000))
  if ((logos < frame)); then logos=$frame; fi
  # One clicker for the whole way to the menu: an xdotool started per click takes about 0.2 s,
  # which the first logo's skip and the menu's detection used to wait for.
  xdotool mousemove 640 512 click --repeat 500 --delay 20 1 >/dev/null 2>&1 &
  clicker=$!
  await "Scene shown: GMainMenuScene" 120 || fail "no main menu from $binary"
  menu=$(((seen_time - start_time) / 1000))
  kill "$clicker" 2>/dev/null || true
  wait "$clicker" 2>/dev/null || true
  sleep 0.5
  rss=$(resident_kib "$pid")
  # The menu's live textures, logged after the menu is shown (a build without the line gives
  # none).
  if await "Live textures:" 2; then textures=${seen_text#DBG: }; fi
  echo "$textures" >"$textures_file"
  stop_watched
  if [[ -n ${VELMORA_BENCH_KEEP_LOG:-} ]]; then
    iconv -f UTF-16 -t UTF-8 "$log" | tr -d '\r' >"$VELMORA_BENCH_KEEP_LOG"
  fi
  rm -rf "$home"
  local count=- kib=-
  if [[ -n $textures ]]; then
    read -r count kib < <(sed -E 's/^Live textures: ([0-9]+), ([0-9]+) KiB.*/\1 \2/' <<<"$textures")
  fi
  echo "$frame $logos $menu $rss $count $kib $cpu"
}

bare_run() {
  local dir frame cpu rss
  dir=$(mktemp -d)
  start_watched "$dir/frame" "$bare" "$dir/frame"
  await "First frame drawn" 120 || fail "no first frame from the bare window"
  frame=$(((seen_time - start_time) / 1000))
  cpu=$((seen_cpu / 1000))
  sleep 0.5
  rss=$(resident_kib "$pid")
  stop_watched
  rm -rf "$dir"
  echo "$frame $rss $cpu"
}

load_average() {
  local one five fifteen rest
  read -r one five fifteen rest </proc/loadavg
  echo "$one $five $fifteen"
}
echo "load average (1, 5, 15 min) at the start: $(load_average); $(nproc) cores for these programs"

before=${VELMORA_BENCH_BEFORE:-}
before_dir=${VELMORA_BENCH_BEFORE_DIR:-}
if [[ -n $before_dir && -z $before ]]; then before=$binary; fi
game_results=()
before_results=()
bare_results=()
print_game() {
  local f l m k c t u
  read -r f l m k c t u <<<"$2"
  printf '  %-6s first frame %5d ms (main thread %4d ms CPU, %.2fx the bare window), logos %5d ms, main menu %5d ms (%5d after the logos; floor %d), %6d KiB resident (%+.1f MiB), %s textures of %s KiB\n' \
    "$1" "$f" "$u" "$(awk -v a="$f" -v b="$3" 'BEGIN {print a / b}')" "$l" "$m" $((m - l)) \
    "$floor_ms" "$k" "$(awk -v a="$k" -v b="$4" 'BEGIN {print (a - b) / 1024}')" "$c" "$t"
}
for ((i = 1; i <= runs; ++i)); do
  # The order turns each run, so that no program always follows the same one.
  for ((turn = 0; turn < 3; ++turn)); do
    case $(((i + turn) % 3)) in
      0) b=$(bare_run) ;;
      1)
        g=$(game_run "$binary")
        game_textures=$(cat "$textures_file")
        ;;
      2) if [[ -n $before ]]; then p=$(game_run "$before" "${before_dir:-$game_dir}"); fi ;;
    esac
  done
  game_results+=("$g")
  bare_results+=("$b")
  read -r bf bk bu <<<"$b"
  printf 'run %d: bare window first frame %4d ms (main thread %4d ms CPU), %6d KiB resident\n' \
    "$i" "$bf" "$bu" "$bk"
  print_game game "$g" "$bf" "$bk"
  if [[ -n $before ]]; then
    before_results+=("$p")
    print_game before "$p" "$bf" "$bk"
  fi
done
echo "load average (1, 5, 15 min) at the end: $(load_average)"

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{print $c}' | median; }
# "median (lowest to highest)" of a figure computed from each round's two results, $1 (an awk
# expression of a and b, the two lines' fields) over the rounds of $2 and $3 (names of arrays).
paired() {
  local expression=$1 format=$4 i
  local -n first=$2 second=$3
  for ((i = 0; i < ${#first[@]}; ++i)); do
    echo "${first[i]}|${second[i]}"
  done | awk -F'|' '{ split($1, a, " "); split($2, b, " "); print '"$expression"' }' | sort -g |
    awk -v fmt="$format" '{ v[NR] = $1 } END {
      printf fmt " (" fmt " to " fmt ")", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
bare_frame=$(column 1 "${bare_results[@]}")
bare_rss=$(column 2 "${bare_results[@]}")
bare_cpu=$(column 3 "${bare_results[@]}")
printf 'median bare window: first frame %d ms (main thread %d ms CPU), %d KiB resident\n' \
  "$bare_frame" "$bare_cpu" "$bare_rss"
summary() {
  local name=$1 results=$2
  local -n rows=$results
  local frame logos menu rss after cpu
  frame=$(column 1 "${rows[@]}")
  logos=$(column 2 "${rows[@]}")
  menu=$(column 3 "${rows[@]}")
  rss=$(column 4 "${rows[@]}")
  cpu=$(column 7 "${rows[@]}")
  after=$(printf '%s\n' "${rows[@]}" | awk '{print $3 - $2}' | median)
  printf 'median %s: first frame %d ms (main thread %d ms CPU), logos %d ms, main menu %d ms (%d ms after the logos), %d KiB resident at the menu\n' \
    "$name" "$frame" "$cpu" "$logos" "$menu" "$after" "$rss"
  awk -v n="$name" -v f="$frame" -v bf="$bare_frame" -v k="$rss" -v bk="$bare_rss" -v a="$after" \
    -v fl="$floor_ms" 'BEGIN {
    printf "%s against the bare window (medians): first frame %.2fx (%+d ms), main menu %.2f s after the logos (the rules\047 floor %.2f s, %+.2f s), %+.1f MiB resident\n",
      n, f / bf, f - bf, a / 1000, fl / 1000, (a - fl) / 1000, (k - bk) / 1024 }'
  printf '%s against the bare window, round by round: first frame %s, main thread CPU %s ms, resident %s MiB\n' \
    "$name" "$(paired 'a[1] / b[1]' "$results" bare_results '%.2fx')" \
    "$(paired 'a[7] - b[3]' "$results" bare_results '%+d')" \
    "$(paired '(a[4] - b[2]) / 1024' "$results" bare_results '%+.1f')"
}
summary game game_results
if [[ -n $before ]]; then
  summary before before_results
  printf 'game against before, round by round: first frame %s ms, main thread CPU %s ms, main menu after the logos %s ms, resident %s MiB\n' \
    "$(paired 'a[1] - b[1]' game_results before_results '%+d')" \
    "$(paired 'a[7] - b[7]' game_results before_results '%+d')" \
    "$(paired '(a[3] - a[2]) - (b[3] - b[2])' game_results before_results '%+d')" \
    "$(paired '(a[4] - b[4]) / 1024' game_results before_results '%+.1f')"
fi
if [[ -n ${game_textures:-} ]]; then
  echo "live textures at the main menu (game, last run):"
  sed -E 's/^Live textures: ([^:]*): /  \1\n  /; s/; /\n  /g' <<<"$game_textures"
fi
