#!/bin/sh
# Writes the queue box's music-note particles as SVG: six note shapes in a blue and a green
# colour way, named <out>/<Blue|Green>/Particle0<n>.svg. Colours come from the palette.
# Usage: make_notes.sh <palette.txt> <output folder>
set -eu
palette=$1
out=$2

colour() {
    awk -v name="$1" '$1 == name { print $2 }' "$palette"
}

ink=$(colour ink)
white=$(colour white)

# The six shapes, each drawn in fill colour $1 with outline $2.
shape() {
    fill=$1
    line=$2
    case $3 in
        1) # eighth note
            echo "<ellipse cx='13' cy='30' rx='8' ry='6' transform='rotate(-20 13 30)' fill='$fill' stroke='$line' stroke-width='2'/>"
            echo "<path d='M20 29 L20 6 C26 8 32 12 29 21 C28 16 25 14 21 13' fill='none' stroke='$line' stroke-width='2.5' stroke-linecap='round' stroke-linejoin='round'/>" ;;
        2) # two beamed eighths
            echo "<ellipse cx='9' cy='31' rx='6.5' ry='5' transform='rotate(-20 9 31)' fill='$fill' stroke='$line' stroke-width='2'/>"
            echo "<ellipse cx='27' cy='27' rx='6.5' ry='5' transform='rotate(-20 27 27)' fill='$fill' stroke='$line' stroke-width='2'/>"
            echo "<path d='M14.5 30 L14.5 9 L32.5 5 L32.5 26' fill='none' stroke='$line' stroke-width='2.5' stroke-linejoin='round'/>"
            echo "<path d='M14.5 9 L32.5 5 L32.5 9 L14.5 13 Z' fill='$line'/>" ;;
        3) # quarter note
            echo "<ellipse cx='14' cy='30' rx='8' ry='6' transform='rotate(-20 14 30)' fill='$fill' stroke='$line' stroke-width='2'/>"
            echo "<path d='M21 29 L21 5' stroke='$line' stroke-width='2.5' stroke-linecap='round'/>" ;;
        4) # half note
            echo "<ellipse cx='14' cy='30' rx='8' ry='6' transform='rotate(-20 14 30)' fill='$white' stroke='$fill' stroke-width='3.5'/>"
            echo "<path d='M21.5 28 L21.5 5' stroke='$line' stroke-width='2.5' stroke-linecap='round'/>" ;;
        5) # sixteenth note
            echo "<ellipse cx='13' cy='30' rx='8' ry='6' transform='rotate(-20 13 30)' fill='$fill' stroke='$line' stroke-width='2'/>"
            echo "<path d='M20 29 L20 5 C25 7 30 10 28 17 M20 12 C25 14 30 17 28 24' fill='none' stroke='$line' stroke-width='2.5' stroke-linecap='round'/>" ;;
        6) # whole note with a sparkle
            echo "<ellipse cx='18' cy='22' rx='11' ry='8' fill='$fill' stroke='$line' stroke-width='2'/>"
            echo "<ellipse cx='18' cy='22' rx='4' ry='6' transform='rotate(30 18 22)' fill='$white'/>" ;;
    esac
}

for way in Blue Green; do
    if [ "$way" = Blue ]; then fill=$(colour teal); else fill=$(colour green); fi
    mkdir -p "$out/$way"
    for n in 1 2 3 4 5 6; do
        {
            echo "<?xml version='1.0' encoding='UTF-8'?>"
            echo "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40' viewBox='0 0 40 40'>"
            shape "$fill" "$ink" "$n"
            echo "</svg>"
        } > "$out/$way/Particle0$n.svg"
    done
done
