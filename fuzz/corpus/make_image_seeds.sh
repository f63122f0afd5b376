#!/bin/sh
# Writes seed inputs for image_loader_fuzzer: small PNG and JPEG files of every colour type the
# decoders handle, plus vimg and jpga containers assembled from them.
#   fuzz/corpus/make_image_seeds.sh [output-folder]   (default: build/fuzz-corpus/image_loader)
# Needs ImageMagick's real convert (the one in /usr/bin).
set -eu

CONVERT=/usr/bin/convert
OUT=${1:-build/fuzz-corpus/image_loader}
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# A 16 x 12 source with colour, a soft alpha edge and a few flat areas.
"$CONVERT" -size 16x12 gradient:red-blue \( -size 16x12 gradient:white-black \) \
    -alpha off -compose CopyOpacity -composite -depth 8 "$WORK/src.png"

png() {  # png <name> <convert options...>
    name=$1; shift
    "$CONVERT" "$WORK/src.png" "$@" "$OUT/$name"
}

png rgba8.png -define png:color-type=6
png rgb8.png -alpha off -define png:color-type=2
png grey8.png -colorspace Gray -alpha off -define png:color-type=0
png grey1.png -colorspace Gray -alpha off -threshold 50% -define png:color-type=0 \
    -define png:bit-depth=1
png greyalpha.png -colorspace Gray -define png:color-type=4
png rgba16.png -depth 16 -define png:color-type=6 -define png:bit-depth=16
png interlaced.png -interlace PNG -define png:color-type=6
"$CONVERT" "$WORK/src.png" -channel A -threshold 50% +channel -colors 8 \
    PNG8:"$OUT/palette_trns.png"
"$CONVERT" "$WORK/src.png" -alpha off -colors 4 -define png:bit-depth=2 PNG8:"$OUT/palette2.png"

"$CONVERT" "$WORK/src.png" -alpha off -quality 90 "$OUT/colour.jpg"
"$CONVERT" "$WORK/src.png" -alpha off -colorspace Gray -quality 90 "$OUT/grey.jpg"
"$CONVERT" "$WORK/src.png" -alpha off -interlace JPEG -quality 80 "$OUT/progressive.jpg"
"$CONVERT" "$WORK/src.png" -alpha off -define jpeg:restart-interval=1 -quality 70 \
    "$OUT/restart.jpg"

# Little-endian numbers as raw bytes.
u32() { printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) \
    $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
u16() { printf "$(printf '\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)))"; }
u8() { printf "$(printf '\\%03o' "$1")"; }
size() { wc -c <"$1" | tr -d ' '; }

# jpga: magic, version 0x100, alpha offset, colour JPEG, alpha JPEG.
"$CONVERT" "$WORK/src.png" -alpha extract -quality 90 "$WORK/alpha.jpg"
colour=$(size "$OUT/colour.jpg")
{ printf 'AGPJ'; u32 256; u32 $((12 + colour)); cat "$OUT/colour.jpg" "$WORK/alpha.jpg"; } \
    >"$OUT/sample.jpga"

# vimg: colour part, alpha part, 24-byte footer (reserved, colour length, alpha and colour
# encodings, flag, reserved, target format, version, magic).
footer() {  # footer <colour-length> <alpha-enc> <colour-enc> <format>
    printf '\0\0\0\0\0\0\0\0'; u32 "$1"; u8 "$2"; u8 "$3"; u8 1; u8 0; u16 "$4"; u16 258
    printf 'GMIV'
}
"$CONVERT" "$WORK/src.png" -alpha extract -define png:color-type=0 "$WORK/alpha.png"
{ cat "$OUT/colour.jpg" "$WORK/alpha.png"; footer "$colour" 2 3 4; } >"$OUT/jpeg_png.vimg"
{ cat "$OUT/colour.jpg" "$WORK/alpha.jpg"; footer "$colour" 3 3 0; } >"$OUT/jpeg_jpeg.vimg"
# Raw parts: width, height, then R8G8B8 pixels (2 x 2).
{ u32 2; u32 2; printf '\377\0\0\0\377\0\0\0\377\377\377\377'; } >"$WORK/raw.part"
{ cat "$WORK/raw.part"; footer "$(size "$WORK/raw.part")" 0 1 3; } >"$OUT/raw.vimg"

ls "$OUT"
