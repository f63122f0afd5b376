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

# tone <file> <seconds> <wave> <pitch or sweep> [gain dB] [attack s]: one synthesised note
# (sine, square, sawtooth, triangle; "A4:A3" sweeps) with an attack and a release to silence.
tone() {
  sox -n -r $rate -c 1 -b 16 "$1" synth "$2" "$3" "$4" \
    fade q "${6:-0.01}" "$2" "$(echo "$2 * 0.6" | bc -l)" gain "${5:--14}"
}
# brass <file> <seconds> <pitch> [gain dB]: a sawtooth and its octave through a low-pass, for
# fanfares.
brass() {
  sox -n -r $rate -c 1 -b 16 "$work/brass_a.wav" synth "$2" sawtooth "$3"
  sox -n -r $rate -c 1 -b 16 "$work/brass_b.wav" synth "$2" square "$3" pitch 1200
  sox -m -v 0.8 "$work/brass_a.wav" -v 0.2 "$work/brass_b.wav" -b 16 "$1" lowpass 2200 \
    fade q 0.03 "$2" "$(echo "$2 * 0.5" | bc -l)" gain "${4:--16}"
}
# hit <file> <seconds> <peak dB> <noise colour> <sox filter...>: percussion from filtered
# noise, a sharp attack and a falling tail. The noise starts quiet so the filters never clip.
hit() {
  local target=$1 length=$2 peak=$3 colour=$4
  shift 4
  sox -n -r $rate -c 1 -b 16 "$target" synth "$length" "$colour" gain -18 "$@" \
    fade l 0.002 "$length" "$(echo "$length * 0.95" | bc -l)" norm "$peak"
}
# kick <file> [gain dB]: a falling sine thump.
kick() {
  sox -n -r $rate -c 1 -b 16 "$1" synth 0.22 sine 150:45 fade l 0.002 0.22 0.2 gain "${2:--6}"
}
# mix <out> <files...>: the files sounding together.
mix() {
  local target=$1
  shift
  if (($# == 1)); then cp "$1" "$target"; else sox -m "$@" -b 16 "$target"; fi
}
# seq <out> <step seconds> <file or . for a rest>...: a rhythm, one slot per step.
seq_steps() {
  local target=$1 step=$2
  shift 2
  local parts=() i=0
  for slot in "$@"; do
    if [[ $slot != . ]]; then
      sox "$slot" "$work/seq_$i.wav" pad "$(echo "$step * $i" | bc -l)"
      parts+=("$work/seq_$i.wav")
    fi
    i=$((i + 1))
  done
  mix "$target" "${parts[@]}"
}
# level <in> <out> <peak dBFS>: the finished cue normalised to that peak less 6 dB, so the cues
# sit beside the older ones, well below full scale.
level() {
  sox "$1" -b 16 "$2" norm "$(($3 - 6))"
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

# ---- percussion kit ------------------------------------------------------------------------
kick "$work/kick.wav"
hit "$work/snare_noise.wav" 0.18 -6 whitenoise highpass 1200 lowpass 7000
tone "$work/snare_body.wav" 0.12 triangle 190 -10 0.002
mix "$work/snare.wav" "$work/snare_noise.wav" "$work/snare_body.wav"
hit "$work/hat.wav" 0.05 -14 whitenoise highpass 7000
hit "$work/openhat.wav" 0.22 -16 whitenoise highpass 6000
hit "$work/clap.wav" 0.15 -8 pinknoise bandpass 1500 800h
hit "$work/shaker.wav" 0.08 -16 whitenoise bandpass 5000 2000h
hit "$work/thud.wav" 0.16 -2 brownnoise lowpass 400

# ---- buttons and windows -------------------------------------------------------------------
# A missed click: a dull low pluck, muted.
pluck "$work/miss.wav" 0.18 E3 -10
sox "$work/miss.wav" "$work/miss_low.wav" lowpass 700
level "$work/miss_low.wav" "$out/ButtonMissed.wav" -10

# Pop-ups: a new client's card opens with a rising fifth, the objectives with a soft triad, the
# tutorial with a gentle question-like pair.
bell "$work/w_a5.wav" 0.35 A5
bell "$work/w_e6.wav" 0.6 E6
chain "$work/ncw.wav" 0.1 "$work/w_a5.wav" "$work/w_e6.wav"
level "$work/ncw.wav" "$out/NewClientWindow.wav" -9
bell "$work/w_c5.wav" 0.4 C5
bell "$work/w_g5.wav" 0.4 G5
bell "$work/w_c6.wav" 0.7 C6
chain "$work/obj.wav" 0.12 "$work/w_c5.wav" "$work/w_g5.wav" "$work/w_c6.wav"
level "$work/obj.wav" "$out/ObjectivesWindow.wav" -10
bell "$work/w_e5.wav" 0.35 E5
bell "$work/w_b5.wav" 0.6 B5
chain "$work/tut.wav" 0.14 "$work/w_e5.wav" "$work/w_b5.wav"
level "$work/tut.wav" "$out/TutorialWindow.wav" -11

# The level won: a brass fanfare climbing the major triad to a held chord over a drum roll.
for n in C4 E4 G4; do brass "$work/fw_$n.wav" 0.22 $n; done
brass "$work/fw_c5.wav" 1.4 C5
brass "$work/fw_e5.wav" 1.4 E5
brass "$work/fw_g4h.wav" 1.4 G4
mix "$work/fw_chord.wav" "$work/fw_c5.wav" "$work/fw_e5.wav" "$work/fw_g4h.wav"
seq_steps "$work/fw_melody.wav" 0.16 "$work/fw_C4.wav" "$work/fw_E4.wav" "$work/fw_G4.wav" . \
  "$work/fw_chord.wav"
seq_steps "$work/fw_drums.wav" 0.08 "$work/kick.wav" . "$work/snare.wav" . "$work/kick.wav" . \
  "$work/snare.wav" "$work/snare.wav" "$work/kick.wav" . . . . . . . "$work/openhat.wav"
mix "$work/fw.wav" "$work/fw_melody.wav" "$work/fw_drums.wav"
level "$work/fw.wav" "$out/LevelWon.wav" -4
# The level lost: a slow fall through the minor triad onto a low minor chord.
bell "$work/fl_g4.wav" 0.5 G4
bell "$work/fl_ds4.wav" 0.5 D#4
bell "$work/fl_c4.wav" 0.5 C4
bell "$work/fl_c3.wav" 1.6 C3
bell "$work/fl_ds3.wav" 1.6 D#3
bell "$work/fl_g3.wav" 1.6 G3
mix "$work/fl_chord.wav" "$work/fl_c3.wav" "$work/fl_ds3.wav" "$work/fl_g3.wav"
chain "$work/fl.wav" 0.3 "$work/fl_g4.wav" "$work/fl_ds4.wav" "$work/fl_c4.wav" "$work/fl_chord.wav"
level "$work/fl.wav" "$out/LevelLost.wav" -6

# ---- shop ----------------------------------------------------------------------------------
# A purchase: the drawer's clack and a bright cash-register ring.
hit "$work/drawer.wav" 0.1 -4 pinknoise bandpass 900 600h
bell "$work/cash_e6.wav" 0.5 E6
bell "$work/cash_g6.wav" 0.5 G6
bell "$work/cash_c7.wav" 0.8 C7
seq_steps "$work/cash.wav" 0.06 "$work/drawer.wav" . "$work/cash_e6.wav" "$work/cash_g6.wav" \
  "$work/cash_c7.wav"
level "$work/cash.wav" "$out/ShopBought.wav" -6
# Not enough money: two short low buzzes.
tone "$work/nope.wav" 0.14 square A2 -12 0.005
sox "$work/nope.wav" "$work/nope_soft.wav" lowpass 900
seq_steps "$work/nope2.wav" 0.18 "$work/nope_soft.wav" "$work/nope_soft.wav"
level "$work/nope2.wav" "$out/ShopCantBought.wav" -9

# ---- clients -------------------------------------------------------------------------------
# Annoyed grumbles, a man lower than a woman; leaving in anger adds a stamp on the way out.
grumble() { # out base pitch (Hz) gain
  sox -n -r $rate -c 1 -b 16 "$work/grumble.wav" synth 0.4 sawtooth "$2:$(($2 * 3 / 4))" \
    lowpass 1200 tremolo 18 40 fade q 0.03 0.4 0.15
  level "$work/grumble.wav" "$1" "$3"
}
grumble "$out/ClientAngryM.wav" 170 -10
grumble "$out/ClientAngryW.wav" 290 -10
grumble "$work/gone_m.wav" 150 -9
grumble "$work/gone_w.wav" 260 -9
seq_steps "$work/gone_m2.wav" 0.1 "$work/gone_m.wav" . . . "$work/thud.wav" . "$work/thud.wav"
seq_steps "$work/gone_w2.wav" 0.1 "$work/gone_w.wav" . . . "$work/thud.wav" . "$work/thud.wav"
level "$work/gone_m2.wav" "$out/ClientGoneAngryM.wav" -8
level "$work/gone_w2.wav" "$out/ClientGoneAngryW.wav" -8

# Services: a short dance beat with a chord stab, a gym's weight drops, a calm massage pad.
pluck "$work/d_c5.wav" 0.25 C5 -14
pluck "$work/d_e5.wav" 0.25 E5 -14
pluck "$work/d_g5.wav" 0.25 G5 -14
mix "$work/d_stab.wav" "$work/d_c5.wav" "$work/d_e5.wav" "$work/d_g5.wav"
seq_steps "$work/dance.wav" 0.125 "$work/kick.wav" "$work/hat.wav" "$work/d_stab.wav" "$work/hat.wav" \
  "$work/kick.wav" "$work/hat.wav" "$work/clap.wav" "$work/d_stab.wav" \
  "$work/kick.wav" "$work/hat.wav" "$work/d_stab.wav" "$work/hat.wav" "$work/kick.wav" "$work/kick.wav" \
  "$work/clap.wav" "$work/openhat.wav"
level "$work/dance.wav" "$out/ClientDance.wav" -8
tone "$work/f_puff.wav" 0.25 sine 90:50 -8 0.002
hit "$work/f_clank.wav" 0.12 -10 whitenoise bandpass 3000 500h
mix "$work/f_rep.wav" "$work/f_puff.wav" "$work/f_clank.wav"
seq_steps "$work/fitness.wav" 0.3 "$work/f_rep.wav" "$work/shaker.wav" "$work/f_rep.wav" "$work/shaker.wav"
level "$work/fitness.wav" "$out/ClientFitness.wav" -8
pad_chord() { # out seconds pitches...
  local target=$1 length=$2
  shift 2
  local tones=() k=0
  for pitch in "$@"; do
    tone "$work/pc_$k.wav" "$length" sine "$pitch" -14 "$(echo "$length * 0.3" | bc -l)"
    tones+=("$work/pc_$k.wav")
    k=$((k + 1))
  done
  mix "$work/pc_mix.wav" "${tones[@]}"
  sox "$work/pc_mix.wav" -b 16 "$target" tremolo 3 15
}
pad_chord "$work/massage.wav" 1.6 F4 A4 C5 E5
level "$work/massage.wav" "$out/ClientMassage.wav" -10

# Set down at a place: a soft landing.
pluck "$work/drop_g3.wav" 0.2 G3 -12
mix "$work/drop.wav" "$work/drop_g3.wav" "$work/thud.wav"
level "$work/drop.wav" "$out/ClientDrop.wav" -10

# ---- locations and machines ----------------------------------------------------------------
pluck "$work/take_a5.wav" 0.12 A5 -14
pluck "$work/take_e6.wav" 0.25 E6 -14
chain "$work/take.wav" 0.05 "$work/take_a5.wav" "$work/take_e6.wav"
level "$work/take.wav" "$out/ItemTaken.wav" -10
# Idle places: the gym's creak and breath, the massage room's chime.
hit "$work/creak.wav" 0.3 -6 pinknoise bandpass 700 300h tremolo 30 60
seq_steps "$work/fidle.wav" 0.4 "$work/creak.wav" . "$work/shaker.wav"
level "$work/fidle.wav" "$out/FitnessIdle.wav" -16
bell "$work/m_e6.wav" 0.9 E6
bell "$work/m_b5.wav" 1.0 B5
chain "$work/midle.wav" 0.35 "$work/m_e6.wav" "$work/m_b5.wav"
level "$work/midle.wav" "$out/MassageIdle.wav" -16

# Machines at work hum and bubble (the drink), fizz (the energy drink) or whir (the towels);
# each rings its own bell when it is ready again.
machine_hum() { # out hum pitch noise filter...
  local target=$1 pitch=$2
  shift 2
  tone "$work/hum.wav" 1.2 sine "$pitch" -12 0.1
  sox -n -r $rate -c 1 -b 16 "$work/hum_noise.wav" synth 1.2 "$1" gain -18 "${@:2}" \
    tremolo 7 70 fade q 0.1 1.2 0.3
  mix "$work/hum_mix.wav" "$work/hum.wav" "$work/hum_noise.wav"
  level "$work/hum_mix.wav" "$target" -14
}
machine_hum "$out/DrinkMachineRecharging.wav" 110 brownnoise lowpass 500
machine_hum "$out/EnergyDrinkMachineRecharging.wav" 140 whitenoise highpass 4000
machine_hum "$out/TowelMachineRecharging.wav" 80 pinknoise bandpass 1200 600h
bell "$work/ding_e6.wav" 0.7 E6
level "$work/ding_e6.wav" "$out/DrinkMachineRecharged.wav" -10
bell "$work/ding_g6.wav" 0.4 G6
bell "$work/ding_b6.wav" 0.7 B6
chain "$work/ding2.wav" 0.1 "$work/ding_g6.wav" "$work/ding_b6.wav"
level "$work/ding2.wav" "$out/EnergyDrinkMachineRecharged.wav" -10
bell "$work/ding_c6.wav" 0.7 C6
level "$work/ding_c6.wav" "$out/TowelMachineRecharged.wav" -11

# ---- queue box, speed-up, boombox, super pad -----------------------------------------------
pluck "$work/qr_a5.wav" 0.15 A5 -14
pluck "$work/qr_cs6.wav" 0.15 C#6 -14
pluck "$work/qr_e6.wav" 0.3 E6 -14
chain "$work/qr.wav" 0.06 "$work/qr_a5.wav" "$work/qr_cs6.wav" "$work/qr_e6.wav"
level "$work/qr.wav" "$out/QueueBoxRecharged.wav" -11
# The speed-up: a rising whoosh; recharged: the whoosh short with a bell on top.
sox -n -r $rate -c 1 -b 16 "$work/sweep.wav" synth 0.6 sine 300:1800 fade q 0.05 0.6 0.25 gain -18
sox -n -r $rate -c 1 -b 16 "$work/whoosh.wav" synth 0.6 pinknoise gain -12 highpass 1500 \
  fade q 0.3 0.6 0.3 gain -12
mix "$work/speed.wav" "$work/sweep.wav" "$work/whoosh.wav"
level "$work/speed.wav" "$out/ServeSpeedUpAction.wav" -9
bell "$work/sr_a6.wav" 0.5 A6
seq_steps "$work/sr.wav" 0.2 "$work/sweep.wav" . "$work/sr_a6.wav"
level "$work/sr.wav" "$out/ServeSpeedUpRecharged.wav" -11
mix "$work/bbc.wav" "$work/kick.wav" "$work/clap.wav"
level "$work/bbc.wav" "$out/BoomboxClicked.wav" -10
tone "$work/be_1.wav" 0.2 triangle E4 -12
tone "$work/be_2.wav" 0.35 triangle B3 -12
chain "$work/be.wav" 0.14 "$work/be_1.wav" "$work/be_2.wav"
level "$work/be.wav" "$out/BoomboxEmpty.wav" -11
# The super pad's dance: two bars of a four-on-the-floor beat under a plucked bass line.
for n in C3 C3 G2 A#2; do pluck "$work/sb_$n.wav" 0.3 $n -8; done
seq_steps "$work/sp_bass.wav" 0.25 "$work/sb_C3.wav" . "$work/sb_C3.wav" "$work/sb_G2.wav" \
  "$work/sb_A#2.wav" . "$work/sb_C3.wav" "$work/sb_G2.wav"
seq_steps "$work/sp_drums.wav" 0.125 "$work/kick.wav" "$work/hat.wav" "$work/snare.wav" "$work/hat.wav" \
  "$work/kick.wav" "$work/hat.wav" "$work/snare.wav" "$work/openhat.wav" "$work/kick.wav" "$work/hat.wav" \
  "$work/snare.wav" "$work/hat.wav" "$work/kick.wav" "$work/kick.wav" "$work/snare.wav" "$work/clap.wav"
mix "$work/spd.wav" "$work/sp_bass.wav" "$work/sp_drums.wav"
level "$work/spd.wav" "$out/SuperPadDance.wav" -7

# ---- money and bonuses ---------------------------------------------------------------------
# Bonuses sparkle: a chain climbs four plucks; colour matches climb higher the longer the streak;
# a swap trades two notes.
for n in C6 E6 G6 C7 E7 G7 B6 D7; do pluck "$work/sp_$n.wav" 0.3 $n -14; done
chain "$work/bch.wav" 0.06 "$work/sp_C6.wav" "$work/sp_E6.wav" "$work/sp_G6.wav" "$work/sp_C7.wav"
level "$work/bch.wav" "$out/BonusChain.wav" -9
chain "$work/bc1.wav" 0.07 "$work/sp_E6.wav" "$work/sp_G6.wav"
chain "$work/bc2.wav" 0.07 "$work/sp_E6.wav" "$work/sp_G6.wav" "$work/sp_C7.wav"
chain "$work/bc3.wav" 0.07 "$work/sp_E6.wav" "$work/sp_G6.wav" "$work/sp_C7.wav" "$work/sp_E7.wav"
chain "$work/bc4.wav" 0.07 "$work/sp_E6.wav" "$work/sp_G6.wav" "$work/sp_C7.wav" "$work/sp_E7.wav" \
  "$work/sp_G7.wav"
for k in 1 2 3 4; do level "$work/bc$k.wav" "$out/BonusColor$k.wav" -9; done
chain "$work/swap.wav" 0.09 "$work/sp_G6.wav" "$work/sp_D7.wav" "$work/sp_G6.wav" "$work/sp_B6.wav"
level "$work/swap.wav" "$out/BonusSwap.wav" -9

# ---- dancers and the club ------------------------------------------------------------------
# Each dancer's ability answers with a short phrase of its own.
dancer() { # out step pitch-wave pitches... (a '.' rests)
  local target=$1 step=$2 wave=$3
  shift 3
  local notes=() k=0
  for pitch in "$@"; do
    if [[ $pitch == . ]]; then notes+=(.); else
      tone "$work/dn_$k.wav" 0.2 "$wave" "$pitch" -12 0.005
      notes+=("$work/dn_$k.wav")
    fi
    k=$((k + 1))
  done
  seq_steps "$work/dn_mel.wav" "$step" "${notes[@]}"
  seq_steps "$work/dn_beat.wav" "$step" "$work/kick.wav" . "$work/clap.wav" . "$work/kick.wav" \
    "$work/kick.wav" "$work/clap.wav"
  mix "$work/dn.wav" "$work/dn_mel.wav" "$work/dn_beat.wav"
  level "$work/dn.wav" "$target" -9
}
dancer "$out/CwalkAction.wav" 0.12 triangle G4 . A#4 . C5 . G4
dancer "$out/StreetDancerAction.wav" 0.11 square D4 F4 . D4 G4 . A4
dancer "$out/HipHopAction.wav" 0.14 sawtooth C3 . C3 D#3 . C3 G2
dancer "$out/WaverAction.wav" 0.12 sine E5 G5 A5 G5 E5 D5 E5
dancer "$out/TecktonikAction.wav" 0.09 square A4 A4 E5 A4 A4 E5 A5
dancer "$out/UrbanDancerAction.wav" 0.13 triangle F4 . G#4 A#4 . F4 C5
# The club: a snare roll rising as a request is about to change, then a stab of the beat.
seq_steps "$work/roll.wav" 0.06 "$work/snare.wav" "$work/snare.wav" "$work/snare.wav" "$work/snare.wav" \
  "$work/snare.wav" "$work/snare.wav" "$work/snare.wav" "$work/snare.wav" "$work/snare.wav" \
  "$work/snare.wav" "$work/snare.wav" "$work/snare.wav"
sox "$work/roll.wav" "$work/roll_up.wav" fade t 0.7 0 0
level "$work/roll_up.wav" "$out/ClubBefore.wav" -10
brass "$work/cl_g4.wav" 0.3 G4
brass "$work/cl_b4.wav" 0.3 B4
brass "$work/cl_d5.wav" 0.3 D5
mix "$work/cl_stab.wav" "$work/cl_g4.wav" "$work/cl_b4.wav" "$work/cl_d5.wav"
seq_steps "$work/club.wav" 0.125 "$work/kick.wav" . "$work/cl_stab.wav" "$work/hat.wav" "$work/kick.wav" \
  "$work/hat.wav" "$work/cl_stab.wav" "$work/openhat.wav"
level "$work/club.wav" "$out/ClubAction.wav" -8

# ---- goals and awards ----------------------------------------------------------------------
# Bronze, silver and gold climb ever higher; the hearts goal rings a chord; an award glitters.
for n in G5 C6 E6 G6 C7; do bell "$work/g_$n.wav" 0.6 $n; done
chain "$work/g1.wav" 0.1 "$work/g_G5.wav" "$work/g_C6.wav"
chain "$work/g2.wav" 0.1 "$work/g_G5.wav" "$work/g_C6.wav" "$work/g_E6.wav"
chain "$work/g3.wav" 0.1 "$work/g_G5.wav" "$work/g_C6.wav" "$work/g_E6.wav" "$work/g_G6.wav" "$work/g_C7.wav"
mix "$work/g4.wav" "$work/g_C6.wav" "$work/g_E6.wav" "$work/g_G6.wav"
for k in 1 2 3 4; do level "$work/g$k.wav" "$out/Goal$k.wav" -8; done
chain "$work/aw_run.wav" 0.05 "$work/sp_C6.wav" "$work/sp_E6.wav" "$work/sp_G6.wav" "$work/sp_C7.wav" \
  "$work/sp_E7.wav" "$work/sp_G7.wav"
mix "$work/aw_chord.wav" "$work/g_C6.wav" "$work/g_E6.wav" "$work/g_G6.wav"
seq_steps "$work/aw.wav" 0.3 "$work/aw_run.wav" "$work/aw_chord.wav"
level "$work/aw.wav" "$out/AchievementUnlocked.wav" -7

# ---- the heroine ---------------------------------------------------------------------------
# Her plans broken: a falling "bloop"; service starting: a bright strum; walking: four soft
# steps, heel and toe alternating.
tone "$work/broken.wav" 0.35 sine 700:250 -10 0.005
level "$work/broken.wav" "$out/HeroLocationsQueueBroken.wav" -11
for n in G4 B4 D5 G5; do pluck "$work/hs_$n.wav" 0.5 $n -14; done
chain "$work/hs.wav" 0.025 "$work/hs_G4.wav" "$work/hs_B4.wav" "$work/hs_D5.wav" "$work/hs_G5.wav"
level "$work/hs.wav" "$out/HeroServingStarted.wav" -10
hit "$work/step_a.wav" 0.09 -2 brownnoise lowpass 700
hit "$work/step_b.wav" 0.08 -4 brownnoise lowpass 900
seq_steps "$work/steps.wav" 0.13 "$work/step_a.wav" . "$work/step_b.wav" . "$work/step_a.wav" . \
  "$work/step_b.wav"
level "$work/steps.wav" "$out/HeroSteps.wav" -12

# ---- comics and the city map ---------------------------------------------------------------
# A comic panel appears with a paper flick; the phone in the comic rings twice.
hit "$work/flick.wav" 0.12 -6 pinknoise bandpass 2500 1500h
level "$work/flick.wav" "$out/ComicsText.wav" -12
sox -n -r $rate -c 1 -b 16 "$work/ring_a.wav" synth 0.6 sine 1300 sine 1650 tremolo 20 100 \
  fade q 0.01 0.6 0.05
seq_steps "$work/ring.wav" 0.4 "$work/ring_a.wav" . "$work/ring_a.wav"
level "$work/ring.wav" "$out/ComicsCall.wav" -14
# Traffic on the map passes from one side to the other (stereo), the plane drones over, the
# scooter buzzes by.
passing() { # out seconds from-left(1|0) "synth source" filters...
  local target=$1 length=$2 left=$3 source=$4
  shift 4
  # shellcheck disable=SC2086 # the source is several words on purpose
  sox -n -r $rate -c 1 -b 16 "$work/pass.wav" synth "$length" $source gain -12 "$@" \
    fade h "$(echo "$length * 0.45" | bc -l)" "$length" "$(echo "$length * 0.5" | bc -l)"
  # The near channel is louder at the start, the far one at the end.
  sox "$work/pass.wav" "$work/pass_early.wav" fade t 0 "$length" "$length"
  sox "$work/pass.wav" "$work/pass_late.wav" fade t "$length" 0 0
  if ((left)); then
    sox -M "$work/pass_early.wav" "$work/pass_late.wav" -b 16 "$work/pass_st.wav"
  else
    sox -M "$work/pass_late.wav" "$work/pass_early.wav" -b 16 "$work/pass_st.wav"
  fi
  level "$work/pass_st.wav" "$target" -14
}
passing "$out/MapCarLR.wav" 2.5 1 brownnoise lowpass 800
passing "$out/MapCarRL.wav" 2.5 0 brownnoise lowpass 800
passing "$out/MapSkuter.wav" 2.0 1 "sawtooth 150" lowpass 1500 tremolo 25 30
sox -n -r $rate -c 2 -b 16 "$work/plane.wav" synth 6 brownnoise gain -12 lowpass 500 \
  fade q 2.5 6 2.5 tremolo 0.5 20
sox "$work/plane.wav" -b 16 "$work/plane_lvl.wav" norm -16
oggenc -Q -q 3 -o "$out/MapPlain.ogg" "$work/plane_lvl.wav"
# The city's murmur, looped: soft brown noise with a slow swell, its ends faded into each other.
sox -n -r $rate -c 2 -b 16 "$work/city.wav" synth 8 brownnoise gain -12 lowpass 700 tremolo 0.25 30
sox "$work/city.wav" -b 16 "$work/city_lvl.wav" fade q 0.3 -0 0.3 norm -20
oggenc -Q -q 3 -o "$out/MapAmbient.ogg" "$work/city_lvl.wav"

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
music "$out/ComicsMusic.ogg" 2.8 \
  "F2,A2,C3 D3,F3,A3 A#2,D3,F3 C3,E3,G3 F2,A2,C3 D3,F3,A3 A#2,D3,F3 C3,E3,G3" \
  "C6 A5 F5 A5 D6 A5 F5 A5 D6 A#5 F5 A#5 E6 C6 G5 C6 C6 A5 F5 A5 D6 A5 F5 A5 D6 A#5 F5 A#5 C6 G5 E5 F5"
