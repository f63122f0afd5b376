#!/bin/sh
# Writes seed inputs for the sound fuzzers: WAV files of every layout the decoder reads and Ogg
# Vorbis encodings of them (sox, oggenc), and small sound packs.
#   fuzz/corpus/make_sound_seeds.sh [output-folder]   (default: build/fuzz-corpus)
# Fills <output-folder>/wav_decoder, ogg_decoder and sound_pack.
set -eu

OUT=${1:-build/fuzz-corpus}
mkdir -p "$OUT/wav_decoder" "$OUT/ogg_decoder" "$OUT/sound_pack"

wav() {  # wav <name> <rate> <bits> <encoding> <channels> <seconds>
    sox -n -r "$2" -b "$3" -e "$4" -c "$5" "$OUT/wav_decoder/$1.wav" \
        synth "$6" sine 440 sine 660 fade 0.005 "$6" 0.02 vol 0.5
}
wav mono16 8000 16 signed-integer 1 0.05
wav stereo16 11025 16 signed-integer 2 0.05
wav mono8 8000 8 unsigned-integer 1 0.03
wav stereo8 8000 8 unsigned-integer 2 0.03
# The extensible form, as sox writes it for more than 16 bits or two channels.
sox -n -r 8000 -b 24 -c 1 "$OUT/wav_decoder/mono24.wav" synth 0.02 sine 300 vol 0.5
sox "$OUT/wav_decoder/mono16.wav" --comment "seed" "$OUT/wav_decoder/commented.wav"

oggenc -Q -q 0 -o "$OUT/ogg_decoder/mono.ogg" "$OUT/wav_decoder/mono16.wav"
oggenc -Q -q 0 -o "$OUT/ogg_decoder/stereo.ogg" "$OUT/wav_decoder/stereo16.wav"

cat > "$OUT/sound_pack/pack.xml" <<'XML'
<?xml version="1.0"?>
<SoundPack>
	<SoundCue Name="MenuMusic" GroupID="1" Vol="0.8" Loop="true" StreamingType="1">
		<Sound Filename="music/MenuMusic.ogg"/>
	</SoundCue>
	<SoundCue Name="ButtonClick" GroupID="0" StreamingType="2"><Sound Filename="a.wav"/><Other/></SoundCue>
	<SoundCue Name="Empty"/>
	<SoundCue Name="Money" GroupID="3" Vol="abc" Loop="True"></SoundCue>
</SoundPack>
XML
printf '<SoundPack><SoundCue Name="A"><SoundCue Name="B"/></SoundCue></SoundPack>' \
    > "$OUT/sound_pack/nested.xml"
