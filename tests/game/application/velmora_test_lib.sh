# Helpers shared by the velmora end-to-end scripts; sourced, never run. The caller sets
# binary, game_dir and shots before sourcing. Everything runs in a fresh home on the private
# Xvfb server the script was started under (1280 x 1024, no window manager).

home=$(mktemp -d)
game_pid=
cleanup() {
  if [[ -n $game_pid ]] && kill -0 "$game_pid" 2>/dev/null; then kill "$game_pid"; fi
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home
unset XDG_DATA_HOME XDG_RUNTIME_DIR
export LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null DBUS_SESSION_BUS_ADDRESS=disabled:
export SDL_VIDEODRIVER=x11
mkdir -p "$shots"
log=$home/.local/share/Korvath/Velmora/Velmora.log
profile=$home/.local/share/Korvath/Velmora/profile.dat

fail() {
  echo "FAIL: $*" >&2
  [[ -f $log ]] && iconv -f UTF-16 -t UTF-8 "$log" | tr '\r' '\n' | tail -20 >&2
  exit 1
}

# The log as text (the engine writes UTF-16 lines ended by a carriage return).
log_text() { iconv -f UTF-16 -t UTF-8 "$log" 2>/dev/null | tr '\r' '\n'; }

# The profile file as text (UTF-16 with a byte-order mark).
profile_text() { iconv -f UTF-16 -t UTF-8 "$profile" 2>/dev/null || cat "$profile"; }

# How often the log has shown the scene class so far.
scene_count() { log_text | grep -c "Scene shown: $1$" || true; }

# Waits until the log has shown the scene class the given number of times, then lets its
# transition finish: a click during the transition may not reach the scene yet.
wait_scene() {
  local name=$1 count=${2:-1}
  for _ in $(seq 1 600); do
    if (($(scene_count "$name") >= count)); then
      sleep 0.6
      return 0
    fi
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for $name"
    sleep 0.1
  done
  fail "$name was not shown $count time(s)"
}

# Waits up to ten seconds for a condition on the profile file: a loaded machine may save late.
wait_profile() {
  local what=$1
  shift
  for _ in $(seq 1 100); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$what"
}

# Fails on any error line of the log: a normal run logs none.
expect_no_errors() {
  local errors
  errors=$(log_text | grep '^ERR: ' || true)
  [[ -z $errors ]] || fail "the log has error lines: $errors"
}

# Screen pixel as "r,g,b".
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# Where the design area (1024 x 768) lies on the 1280 x 1024 screen: stretched over it in full
# screen, a centred 1024 x 768 window otherwise (set_windowed).
windowed=0
set_windowed() { windowed=$1; }
sx() { if ((windowed)); then echo $((128 + $1)); else echo $(($1 * 1280 / 1024)); fi; }
sy() { if ((windowed)); then echo $((128 + $1)); else echo $(($1 * 1024 / 768)); fi; }

# Whether a pixel is close to the colour "r,g,b" (each channel within the tolerance, 40 unless
# a third argument says otherwise).
near() {
  local a b tolerance=${3:-40}
  IFS=, read -r -a a <<<"$1"
  IFS=, read -r -a b <<<"$2"
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    ((d < -tolerance || d > tolerance)) && return 1
  done
  return 0
}

shot() {
  sleep 0.6
  import -window root "$shots/$1.png"
}

# How many pixels of design rectangles of a screenshot are about a colour: one count a line for
# each rectangle given as "x0 y0 x1 y1 r,g,b [tolerance]" (x1 and y1 left out; each channel
# within the tolerance, 16 unless given). The picture is decoded once for all of them.
colour_counts() {
  local file=$1
  shift
  convert "$file" ppm:- | python3 -c '
import sys
windowed, boxes = sys.argv[1] == "1", sys.argv[2:]
data = sys.stdin.buffer.read()
if not data.startswith(b"P6"):
    sys.exit("colour_counts: the screenshot could not be read")
fields, at = [], 0
while len(fields) < 4:  # "P6", width, height, maximum, each after white space
    while data[at:at + 1].isspace():
        at += 1
    start = at
    while not data[at:at + 1].isspace():
        at += 1
    fields.append(data[start:at])
width, height, pixels = int(fields[1]), int(fields[2]), data[at + 1:]
sx = (lambda x: 128 + x) if windowed else (lambda x: x * 1280 // 1024)
sy = (lambda y: 128 + y) if windowed else (lambda y: y * 1024 // 768)
for box in boxes:
    x0, y0, x1, y1, colour, *tolerance = box.split()
    want = [int(c) for c in colour.split(",")]
    limit = int(tolerance[0]) if tolerance else 16
    count = 0
    for y in range(max(sy(int(y0)), 0), min(sy(int(y1)), height)):
        row = y * width * 3
        for x in range(max(sx(int(x0)), 0), min(sx(int(x1)), width)):
            p = pixels[row + 3 * x:row + 3 * x + 3]
            if all(abs(p[i] - want[i]) <= limit for i in range(3)):
                count += 1
    print(count)
' "$windowed" "$@"
}

# Checks a pixel (design coordinates) of the last screenshot, optionally with a tolerance; a loaded machine may draw the
# change late, so the screenshot is taken again for up to ten seconds before the check fails.
expect_pixel() {
  local file=$1 x=$2 y=$3 colour=$4 what=$5 tolerance=${6:-40}
  local got
  for _ in $(seq 1 20); do
    got=$(pixel "$shots/$file.png" "$(sx "$x")" "$(sy "$y")")
    near "$got" "$colour" "$tolerance" && return 0
    sleep 0.5
    import -window root "$shots/$file.png"
  done
  fail "$what: pixel ($x, $y) of $file.png is $got, expected about $colour"
}

# Waits until a pixel (design coordinates) differs from a colour by more than the tolerance,
# taking the screenshot again for up to ten seconds.
expect_pixel_changed() {
  local file=$1 x=$2 y=$3 colour=$4 what=$5 tolerance=${6:-40}
  local got
  for _ in $(seq 1 20); do
    import -window root "$shots/$file.png"
    got=$(pixel "$shots/$file.png" "$(sx "$x")" "$(sy "$y")")
    near "$got" "$colour" "$tolerance" || return 0
    sleep 0.5
  done
  fail "$what: pixel ($x, $y) of $file.png stayed about $colour"
}

# Writes the profile file with one active player: the name, then "type|key|value" entries.
write_profile_of() {
  local name=$1 entry t k v
  shift
  mkdir -p "$(dirname "$profile")"
  {
    printf '<?xml version="1.0"?>\r\n<Profiles>\r\n<CommonProfile>\r\n<Parameters>\r\n'
    printf '</Parameters>\r\n</CommonProfile>\r\n<Profile Name="%s" Active="true">\r\n' "$name"
    printf '<Parameters>\r\n'
    for entry in "$@"; do
      IFS='|' read -r t k v <<<"$entry"
      printf '<%s Name="%s" Value="%s"/>\r\n' "$t" "$k" "$v"
    done
    printf '</Parameters>\r\n</Profile>\r\n</Profiles>\r\n'
  } | iconv -f UTF-8 -t UTF-16 >"$profile"
}

# Starts the game and waits for its window and the studio logo; sets window.
window=
start_game() {
  # The log of an earlier run would answer the waits before the new one is written.
  rm -f "$log"
  cd "$game_dir"
  "$binary" >>"$home/output.txt" 2>&1 &
  game_pid=$!
  wait_scene GLogosScene
  window=$(xdotool search --sync --name Velmora | head -1)
  xdotool windowfocus "$window"
}

# Starts the game for the player of the profile and presses Play in the main menu and then on
# the city map: the player's current level opens.
play_current_level() {
  start_game
  skip_logos
  wait_scene GMainMenuScene
  click 240 358 # Play
  wait_scene GMapScene
  click 955 714 # the map's Play
}

# Skips the logos with two clicks.
skip_logos() {
  xdotool mousemove "$(sx 512)" "$(sy 384)" click 1
  sleep 0.8
  xdotool click 1
}

# A click at a design point.
click() {
  xdotool mousemove "$(sx "$1")" "$(sy "$2")"
  sleep 0.15
  xdotool click 1
  sleep 0.3
}

# Types text into the focused window once it has the focus, so that no letter is lost.
type_text() {
  sleep 0.5
  xdotool windowfocus --sync "$window"
  xdotool type --delay 60 "$1"
}

# Waits for the game to end by itself and checks its exit code.
wait_exit() {
  local status=0
  for _ in $(seq 1 300); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "the game did not end"
  wait "$game_pid" || status=$?
  game_pid=
  ((status == 0)) || fail "the game ended with exit code $status"
}
