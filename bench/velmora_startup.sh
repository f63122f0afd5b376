#!/usr/bin/env bash
# Start-up of the velmora program (release build, private Xvfb, null audio, a fresh home):
# milliseconds from exec to the first drawn frame, to the logos on screen and to the main menu
# (the logos skipped with clicks as soon as they show), and resident memory at the main menu.
# Repeats the run and prints each result and the median.
#
#   bench/velmora_startup.sh [runs]      (builds the release preset first)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

if [[ -z ${VELMORA_BENCH_INNER:-} ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target velmora demo_content >/dev/null
  export VELMORA_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$runs"
fi

game_dir=$PWD/build/release
binary=$game_dir/game/application/velmora
export LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null DBUS_SESSION_BUS_ADDRESS=disabled:
unset XDG_DATA_HOME XDG_RUNTIME_DIR

now_ms() { echo $(($(date +%s%N) / 1000000)); }

one_run() {
  local home
  home=$(mktemp -d)
  local log=$home/.local/share/Korvath/Velmora/Velmora.log
  local start frame logos menu pid rss
  seen() { iconv -f UTF-16 -t UTF-8 "$log" 2>/dev/null | tr '\r' '\n' | grep -q "$1"; }
  start=$(now_ms)
  (cd "$game_dir" && HOME=$home exec "$binary" >/dev/null 2>&1) &
  pid=$!
  until seen "First frame drawn"; do sleep 0.005; done
  frame=$(($(now_ms) - start))
  until seen "Scene shown: GLogosScene"; do sleep 0.005; done
  logos=$(($(now_ms) - start))
  until seen "Scene shown: GMainMenuScene"; do
    xdotool mousemove 640 512 click 1 >/dev/null 2>&1 || true
    sleep 0.05
  done
  menu=$(($(now_ms) - start))
  sleep 0.5
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  echo "$frame $logos $menu $rss"
}

results=()
for ((i = 1; i <= runs; ++i)); do
  r=$(one_run)
  results+=("$r")
  read -r f l m k <<<"$r"
  printf 'run %d: first frame %5d ms, logos %5d ms, main menu %5d ms (logos skipped), %6d KiB resident\n' \
    "$i" "$f" "$l" "$m" "$k"
done
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
for column in 1 2 3 4; do
  values[column]=$(printf '%s\n' "${results[@]}" | awk -v c=$column '{print $c}' | median)
done
printf 'median: first frame %d ms, logos %d ms, main menu %d ms, %d KiB resident at the menu\n' \
  "${values[1]}" "${values[2]}" "${values[3]}" "${values[4]}"
