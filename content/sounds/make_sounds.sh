#!/usr/bin/env bash
# Synthesises the demo sounds into the folder given as the argument: short effects as 44.1 kHz
# mono WAV, music as Ogg Vorbis (streamed by the driver: several seconds of stereo). Every tone
# has an attack and a release, chords are mixed from single notes, and levels stay well below
# full scale. Needs sox and oggenc (vorbis-tools).
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rate=44100

# pluck <file> <seconds> <pitch> [gain dB]: a plucked string, short attack, fading tail.
pluck() {
  sox -n -r $rate -c 1 -b 16 "$1" synth "$2" pluck "$3" \
    fade q 0.005 "$2" "$(echo "$2 * 0.8" | bc -l)" gain "${4:--12}"
}
# bell <file> <seconds> <pitch> [gain dB]: a sine with a quieter octave above it, soft attack,
# long decay.
bell() {
  sox -n -r $rate -c 1 -b 16 "$work/bell_low.wav" synth "$2" sine "$3"
  sox -n -r $rate -c 1 -b 16 "$work/bell_high.wav" synth "$2" sine "$3" pitch 1200
  sox -m -v 0.7 "$work/bell_low.wav" -v 0.3 "$work/bell_high.wav" -b 16 "$1" \
    fade q 0.01 "$2" "$(echo "$2 * 0.9" | bc -l)" gain "${4:--14}"
}
# chain <out> <gap seconds> <notes...>: plays the notes one after another, each starting gap
# seconds after the previous one, overlapping their tails.
chain() {
  local target=$1 gap=$2
  shift 2
  local parts=() i=0
  for note in "$@"; do
    local padded="$work/chain_$i.wav"
    sox "$note" "$padded" pad "$(echo "$gap * $i" | bc -l)"
    parts+=("$padded")
    i=$((i + 1))
  done
  if ((${#parts[@]} == 1)); then cp "${parts[0]}" "$target"; else sox -m "${parts[@]}" -b 16 "$target"; fi
}

# ---- effects -------------------------------------------------------------------------------
pluck "$work/c6.wav" 0.15 C6 -14
sox "$work/c6.wav" "$out/ButtonClick.wav" highpass 300
pluck "$work/g6.wav" 0.08 G6 -20
sox "$work/g6.wav" "$out/ButtonOver.wav" highpass 600
# The volume probe of the options screen: a short soft bell, loud enough to judge the level.
bell "$work/a5tick.wav" 0.25 A5 -10
sox "$work/a5tick.wav" "$out/SoundVolumeChange.wav"

bell "$work/e5.wav" 0.5 E5
bell "$work/a5.wav" 0.7 A5
chain "$out/NewClient.wav" 0.12 "$work/e5.wav" "$work/a5.wav"

pluck "$work/e6.wav" 0.2 E6 -14
pluck "$work/b6.wav" 0.35 B6 -14
chain "$out/Money.wav" 0.07 "$work/e6.wav" "$work/b6.wav"

pluck "$work/c5.wav" 0.3 C5 -13
pluck "$work/e5p.wav" 0.3 E5 -13
pluck "$work/g5.wav" 0.5 G5 -13
chain "$out/ClientHappy.wav" 0.09 "$work/c5.wav" "$work/e5p.wav" "$work/g5.wav"

bell "$work/d4.wav" 0.5 D4 -12
bell "$work/a3.wav" 0.6 A3 -12
chain "$out/ClientSad.wav" 0.18 "$work/d4.wav" "$work/a3.wav"

pluck "$work/a5s.wav" 0.25 A5 -15
sox "$work/a5s.wav" "$out/ClientClick.wav" highpass 200

bell "$work/g5b.wav" 0.4 G5 -14
bell "$work/c6b.wav" 0.6 C6 -14
chain "$out/HeartPlus.wav" 0.1 "$work/g5b.wav" "$work/c6b.wav"

# ---- the level's day and play ----------------------------------------------------------------
# Opening: a rising major arpeggio; closing: the same falling, softer and slower.
bell "$work/day_c5.wav" 0.5 C5 -15
bell "$work/day_e5.wav" 0.5 E5 -15
bell "$work/day_g5.wav" 0.5 G5 -15
bell "$work/day_c6.wav" 0.9 C6 -15
chain "$out/DayStarted.wav" 0.11 "$work/day_c5.wav" "$work/day_e5.wav" "$work/day_g5.wav" "$work/day_c6.wav"
bell "$work/day_g4.wav" 0.6 G4 -16
bell "$work/day_e4.wav" 0.6 E4 -16
bell "$work/day_c4.wav" 1.0 C4 -16
chain "$out/DayOver.wav" 0.2 "$work/day_c6.wav" "$work/day_g4.wav" "$work/day_e4.wav" "$work/day_c4.wav"

pluck "$work/d5l.wav" 0.18 D5 -16
sox "$work/d5l.wav" "$out/LocationClick.wav" highpass 250

# A heart lost: a short falling minor second.
pluck "$work/f5h.wav" 0.2 F5 -16
pluck "$work/e5h.wav" 0.35 E5 -16
chain "$out/HeartMinus.wav" 0.1 "$work/f5h.wav" "$work/e5h.wav"

# Area items: the queue box chimes over the queue, the boombox thumps a short beat.
bell "$work/qb_a5.wav" 0.4 A5 -15
bell "$work/qb_cs6.wav" 0.4 C#6 -15
bell "$work/qb_e6.wav" 0.7 E6 -15
chain "$out/QueueBox.wav" 0.09 "$work/qb_a5.wav" "$work/qb_cs6.wav" "$work/qb_e6.wav" "$work/qb_cs6.wav" "$work/qb_a5.wav"
pluck "$work/bb_c3.wav" 0.25 C3 -10
pluck "$work/bb_g3.wav" 0.25 G3 -12
chain "$out/Boombox.wav" 0.16 "$work/bb_c3.wav" "$work/bb_g3.wav" "$work/bb_c3.wav" "$work/bb_g3.wav"

# The super pad: a right step strums a bright major chord; a wrong or missed one sinks through
# two soft dissonant chords.
pluck "$work/sp_c6.wav" 0.3 C6 -15
pluck "$work/sp_e6.wav" 0.3 E6 -15
pluck "$work/sp_g6.wav" 0.35 G6 -15
chain "$out/SuperPadButtonClicked.wav" 0.02 "$work/sp_c6.wav" "$work/sp_e6.wav" "$work/sp_g6.wav"
bell "$work/sp_e4.wav" 0.3 E4 -12
bell "$work/sp_as3.wav" 0.3 A#3 -12
sox -m "$work/sp_e4.wav" "$work/sp_as3.wav" -b 16 "$work/sp_fail1.wav"
bell "$work/sp_d4.wav" 0.5 D4 -12
bell "$work/sp_gs3.wav" 0.5 G#3 -12
sox -m "$work/sp_d4.wav" "$work/sp_gs3.wav" -b 16 "$work/sp_fail2.wav"
chain "$out/SuperPadFail.wav" 0.15 "$work/sp_fail1.wav" "$work/sp_fail2.wav"
# The recycle bin: a soft low thud under a short falling two-note lid clack.
pluck "$work/tr_a3.wav" 0.3 A3 -12
pluck "$work/tr_e3.wav" 0.35 E3 -13
chain "$work/tr_notes.wav" 0.08 "$work/tr_a3.wav" "$work/tr_e3.wav"
sox "$work/tr_notes.wav" "$out/Trash.wav" lowpass 1800 fade q 0.005 0 0.1
# The sandwich machine: a gentle two-chord hum while it works, a bright rising chime when done.
bell "$work/sw_c4.wav" 0.6 C4 -14
bell "$work/sw_e4.wav" 0.6 E4 -14
bell "$work/sw_g4.wav" 0.6 G4 -14
sox -m "$work/sw_c4.wav" "$work/sw_e4.wav" "$work/sw_g4.wav" -b 16 "$work/sw_chord1.wav"
bell "$work/sw_d4.wav" 0.6 D4 -14
bell "$work/sw_f4.wav" 0.6 F4 -14
bell "$work/sw_a4.wav" 0.6 A4 -14
sox -m "$work/sw_d4.wav" "$work/sw_f4.wav" "$work/sw_a4.wav" -b 16 "$work/sw_chord2.wav"
chain "$out/SandwichMachineRecharging.wav" 0.3 "$work/sw_chord1.wav" "$work/sw_chord2.wav"
bell "$work/sw_g5.wav" 0.35 G5 -15
bell "$work/sw_c6.wav" 0.6 C6 -15
chain "$out/SandwichMachineRecharged.wav" 0.1 "$work/sw_g5.wav" "$work/sw_c6.wav"

# ---- music ---------------------------------------------------------------------------------
# A pad chord: three sines with slow attack and release, a gentle tremolo.
pad() { # file seconds pitch1 pitch2 pitch3
  local tones=() k=0
  for pitch in "$3" "$4" "$5"; do
    sox -n -r $rate -c 1 -b 16 "$work/tone_$k.wav" synth "$2" sine "$pitch"
    tones+=("$work/tone_$k.wav")
    k=$((k + 1))
  done
  sox -m "${tones[@]}" -b 16 "$1" fade q 0.4 "$2" 0.6 tremolo 4 20 gain -16
}
# music <out.ogg> <beat seconds> "<chord>..." "<melody notes>"
music() {
  local target=$1 bar=$2 chords=$3 melody=$4
  local parts=() i=0
  for chord in $chords; do
    IFS=, read -r p1 p2 p3 <<<"$chord"
    pad "$work/pad_$i.wav" "$bar" "$p1" "$p2" "$p3"
    parts+=("$work/pad_$i.wav")
    i=$((i + 1))
  done
  sox "${parts[@]}" -b 16 "$work/pads.wav"
  local notes=() j=0
  for pitch in $melody; do
    pluck "$work/mel_$j.wav" 0.6 "$pitch" -19
    notes+=("$work/mel_$j.wav")
    j=$((j + 1))
  done
  local beat
  beat=$(echo "$bar / 4" | bc -l)
  chain "$work/melody.wav" "$beat" "${notes[@]}"
  # Two steps: a fade measured from the end must see the stereo stream's real length.
  sox -m "$work/pads.wav" "$work/melody.wav" -b 16 -c 2 "$work/room.wav" reverb 40 50 80
  sox "$work/room.wav" -b 16 "$work/mix.wav" fade q 0.05 -0 0.8 norm -6
  oggenc -Q -q 4 -o "$target" "$work/mix.wav"
}

music "$out/MenuMusic.ogg" 2.4 \
  "C3,E3,G3 A2,C3,E3 F2,A2,C3 G2,B2,D3 C3,E3,G3 A2,C3,E3 F2,A2,C3 G2,B2,D3" \
  "E5 G5 C6 G5 A5 C6 E6 C6 F5 A5 C6 A5 D5 G5 B5 G5 E5 G5 C6 G5 A5 C6 E6 C6 F5 A5 C6 A5 G5 B5 D6 B5"
music "$out/LevelMusic.ogg" 1.8 \
  "D3,F3,A3 G2,B2,D3 C3,E3,G3 A2,C3,E3 D3,F3,A3 G2,B2,D3 C3,E3,G3 A2,C#3,E3" \
  "A5 D6 F6 D6 B5 D6 G6 D6 C6 E6 G6 E6 A5 C6 E6 C6 A5 D6 F6 D6 B5 D6 G6 D6 C6 E6 G6 E6 A5 C#6 E6 C#6"
