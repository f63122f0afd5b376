#!/bin/sh
# Writes the sandwich icons as SVG: the plain sandwich and its nine variants, named
# <out>/Sandwich.svg and <out>/Sandwich<bread><filling>.svg. Bread 1-3 is wheat, grain and rye;
# filling 1-3 is cheese, tomato and salad. Colours come from the palette.
# Usage: make_sandwich_icons.sh <palette.txt> <output folder>
set -eu
palette=$1
out=$2

colour() {
    awk -v name="$1" '$1 == name { print $2 }' "$palette"
}

ink=$(colour ink)
white=$(colour white)
paper=$(colour paper)

bread() {
    case $1 in
        1) colour gold_light ;;
        2) colour floor_wood ;;
        3) colour floor_wood_dark ;;
        *) colour gold_light ;;
    esac
}

filling() {
    case $1 in
        1) colour gold ;;
        2) colour heart_red ;;
        3) colour green ;;
        *) colour green ;;
    esac
}

# icon <file> <bread colour> <filling colour> <seeds: yes|no>
icon() {
    crust=$2
    {
        echo "<?xml version='1.0' encoding='UTF-8'?>"
        echo "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 48 48'>"
        # The lower slice, the filling spilling a little past it, the upper slice.
        echo "<path d='M6 34 L42 34 L40 40 Q24 44 8 40 Z' fill='$crust' stroke='$ink' stroke-width='2' stroke-linejoin='round'/>"
        echo "<path d='M4 31 Q10 36 16 31 Q22 36 28 31 Q34 36 40 31 Q44 33 44 31 L44 28 L4 28 Z' fill='$3' stroke='$ink' stroke-width='2' stroke-linejoin='round'/>"
        echo "<path d='M6 28 Q5 10 24 8 Q43 10 42 28 Z' fill='$crust' stroke='$ink' stroke-width='2' stroke-linejoin='round'/>"
        echo "<path d='M12 20 Q14 13 22 12' fill='none' stroke='$white' stroke-opacity='0.45' stroke-width='3' stroke-linecap='round'/>"
        if [ "$4" = yes ]; then
            echo "<ellipse cx='20' cy='19' rx='1.6' ry='1' fill='$paper'/>"
            echo "<ellipse cx='28' cy='16' rx='1.6' ry='1' fill='$paper'/>"
            echo "<ellipse cx='32' cy='22' rx='1.6' ry='1' fill='$paper'/>"
        fi
        echo "</svg>"
    } > "$1"
}

mkdir -p "$out"
icon "$out/Sandwich.svg" "$(bread 1)" "$(filling 3)" no
for b in 1 2 3; do
    seeds=no
    [ "$b" = 2 ] && seeds=yes
    for f in 1 2 3; do
        icon "$out/Sandwich$b$f.svg" "$(bread "$b")" "$(filling "$f")" "$seeds"
    done
done
