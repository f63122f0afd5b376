#!/usr/bin/env bash
# Start-up of the velmora program (release build, private Xvfb, null audio, a fresh home) beside
# a bare SDL2 + OpenGL window that only clears and swaps (bench/startup), run in turn in the same
# environment: milliseconds from exec to the first drawn frame, to the logos on screen and to the
# main menu (the logos skipped with clicks as soon as they show), and resident memory at the main
# menu (the bare window's half a second after its first frame). Prints each run, the medians and
# the game against the bare window, the rules' floor for the main menu beside its time, and the
# textures the game holds at the main menu (its debug log line, VELMORA_LOG_LEVEL=0).
#
# The floor: the last logo stays 1000 ms, and the intro's bar grows by 1/50 of the total weight
# per call of its update hook (at best one call every 40 ms: a 30 ms interval on updates at
# least 20 ms apart) while a loading step runs every third call (more than 100 ms apart); the
# bar can never pass the steps already run, so the menu opens at call 57: 1000 + 57 x 40 ms
# after the logos are skipped.
#
#   bench/velmora_startup.sh [runs]      (builds the release preset first)
#
# VELMORA_BENCH_BEFORE=<a velmora binary> runs that build too, in turn with the others (from the
# same folder and content), and prints it beside the current one: a change measured before and
# after in the same run. VELMORA_BENCH_BEFORE_DIR=<a folder holding assets/ and assets.vca> runs
# the "before" program (this build's own when VELMORA_BENCH_BEFORE is not set) from that folder
# instead: a change of the content measured the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

if [[ -z ${VELMORA_BENCH_INNER:-} ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target velmora demo_content velmora_bare_window \
    >/dev/null
  export VELMORA_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$runs"
fi

game_dir=$PWD/build/release
binary=$game_dir/game/application/velmora
bare=$game_dir/bench/startup/velmora_bare_window
export LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null DBUS_SESSION_BUS_ADDRESS=disabled:
unset XDG_DATA_HOME XDG_RUNTIME_DIR

now_ms() { echo $(($(date +%s%N) / 1000000)); }
resident_kib() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
stop() {
  kill "$1"
  wait "$1" 2>/dev/null || true
}

floor_ms=$((1000 + 57 * 40))
textures_file=$(mktemp)
trap 'rm -f "$textures_file"' EXIT

game_run() {
  local binary=$1 dir=${2:-$game_dir} home
  home=$(mktemp -d)
  local log=$home/.local/share/Korvath/Velmora/Velmora.log
  local start frame logos menu pid rss textures tries
  text() { iconv -f UTF-16 -t UTF-8 "$log" 2>/dev/null | tr '\r' '\n'; }
  seen() { text | grep -q "$1"; }
  start=$(now_ms)
  (cd "$dir" && HOME=$home VELMORA_LOG_LEVEL=0 exec "$binary" >/dev/null 2>&1) &
  pid=$!
  until seen "First frame drawn"; do sleep 0.005; done
  frame=$(($(now_ms) - start))
  until seen "Scene shown: GLogosScene"; do sleep 0.005; done
  logos=$(($(now_ms) - start))
  # One clicker for the whole way to the menu: an xdotool started per click takes about 0.2 s,
  # which the first logo's skip and the menu's detection used to wait for.
  xdotool mousemove 640 512 click --repeat 500 --delay 20 1 >/dev/null 2>&1 &
  local clicker=$!
  until seen "Scene shown: GMainMenuScene"; do sleep 0.005; done
  menu=$(($(now_ms) - start))
  kill "$clicker" 2>/dev/null || true
  wait "$clicker" 2>/dev/null || true
  sleep 0.5
  rss=$(resident_kib "$pid")
  # The menu's live textures (a build without the line gives none).
  textures=""
  for ((tries = 0; tries < 20; ++tries)); do
    textures=$(text | sed -n '/Scene shown: GMainMenuScene/,$p' | grep -m1 'Live textures:' || true)
    if [[ -n $textures ]]; then break; fi
    sleep 0.05
  done
  if [[ -n $textures ]]; then echo "${textures#DBG: }" >"$textures_file"; else : >"$textures_file"; fi
  stop "$pid"
  if [[ -n ${VELMORA_BENCH_KEEP_LOG:-} ]]; then
    iconv -f UTF-16 -t UTF-8 "$log" | tr -d '\r' >"$VELMORA_BENCH_KEEP_LOG"
  fi
  rm -rf "$home"
  local count=- kib=-
  if [[ -s $textures_file ]]; then
    read -r count kib < <(sed -E 's/^Live textures: ([0-9]+), ([0-9]+) KiB.*/\1 \2/' "$textures_file")
  fi
  echo "$frame $logos $menu $rss $count $kib"
}

bare_run() {
  local dir start frame pid rss
  dir=$(mktemp -d)
  start=$(now_ms)
  "$bare" "$dir/frame" >/dev/null 2>&1 &
  pid=$!
  until grep -q "First frame drawn" "$dir/frame" 2>/dev/null; do sleep 0.005; done
  frame=$(($(now_ms) - start))
  sleep 0.5
  rss=$(resident_kib "$pid")
  stop "$pid"
  rm -rf "$dir"
  echo "$frame $rss"
}

before=${VELMORA_BENCH_BEFORE:-}
before_dir=${VELMORA_BENCH_BEFORE_DIR:-}
if [[ -n $before_dir && -z $before ]]; then before=$binary; fi
game_results=()
before_results=()
bare_results=()
print_game() {
  local f l m k c t
  read -r f l m k c t <<<"$2"
  printf '  %-6s first frame %5d ms, logos %5d ms, main menu %5d ms (%5d after the logos; floor %d), %6d KiB resident, %s textures of %s KiB\n' \
    "$1" "$f" "$l" "$m" $((m - l)) "$floor_ms" "$k" "$c" "$t"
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
  read -r bf bk <<<"$b"
  printf 'run %d: bare window first frame %4d ms, %6d KiB resident\n' "$i" "$bf" "$bk"
  print_game game "$g"
  if [[ -n $before ]]; then
    before_results+=("$p")
    print_game before "$p"
  fi
done
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{print $c}' | median; }
bare_frame=$(column 1 "${bare_results[@]}")
bare_rss=$(column 2 "${bare_results[@]}")
printf 'median bare window: first frame %d ms, %d KiB resident\n' "$bare_frame" "$bare_rss"
summary() {
  local name=$1
  shift
  local frame logos menu rss after
  frame=$(column 1 "$@")
  logos=$(column 2 "$@")
  menu=$(column 3 "$@")
  rss=$(column 4 "$@")
  after=$(printf '%s\n' "$@" | awk '{print $3 - $2}' | median)
  printf 'median %s: first frame %d ms, logos %d ms, main menu %d ms (%d ms after the logos), %d KiB resident at the menu\n' \
    "$name" "$frame" "$logos" "$menu" "$after" "$rss"
  awk -v n="$name" -v f="$frame" -v bf="$bare_frame" -v k="$rss" -v bk="$bare_rss" -v a="$after" \
    -v fl="$floor_ms" 'BEGIN {
    printf "%s against the bare window: first frame %.2fx (%+d ms), main menu %.2f s after the logos (the rules\047 floor %.2f s, %+.2f s), %+.1f MiB resident\n",
      n, f / bf, f - bf, a / 1000, fl / 1000, (a - fl) / 1000, (k - bk) / 1024 }'
}
summary game "${game_results[@]}"
if [[ -n $before ]]; then summary before "${before_results[@]}"; fi
if [[ -n ${game_textures:-} ]]; then
  echo "live textures at the main menu (game, last run):"
  sed -E 's/^Live textures: ([^:]*): /  \1\n  /; s/; /\n  /g' <<<"$game_textures"
fi
