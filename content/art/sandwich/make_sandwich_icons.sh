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

# Each bread has its own shape as well as its own shade, so that a wish reads at a glance even
# small: wheat is a toast slice (a pale crumb in its crust, the top in two lobes), grain a round
# bun with seeds, rye a flat square-cornered slab scored across.
crust() {
    case $1 in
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

stroke="stroke='$ink' stroke-width='2' stroke-linejoin='round' stroke-linecap='round'"

# The lower slice, under the filling.
lower() {
    case $1 in
        2) echo "<path d='M6 34 L42 34 L40 40 Q24 44 8 40 Z' fill='$2' $stroke/>" ;;
        3) echo "<path d='M4 34 L44 34 L44 39 Q44 42 41 42 L7 42 Q4 42 4 39 Z' fill='$2' $stroke/>" ;;
        *) echo "<path d='M8 34 L40 34 L40 39 Q40 41 38 41 L10 41 Q8 41 8 39 Z' fill='$2' $stroke/>" ;;
    esac
}

# The upper slice, over the filling, with its marks.
upper() {
    case $1 in
        2)
            echo "<path d='M6 28 Q5 10 24 8 Q43 10 42 28 Z' fill='$2' $stroke/>"
            echo "<path d='M12 20 Q14 13 22 12' fill='none' stroke='$white' stroke-opacity='0.45' stroke-width='3' stroke-linecap='round'/>"
            for seed in '17 21' '24 15' '31 20' '24 24' '35 25' '13 26'; do
                set -- $seed
                echo "<ellipse cx='$1' cy='$2' rx='1.8' ry='1.1' fill='$paper' stroke='$ink' stroke-width='0.6'/>"
            done
            ;;
        3)
            echo "<path d='M4 28 L4 18 Q4 14 8 14 L40 14 Q44 14 44 18 L44 28 Z' fill='$2' $stroke/>"
            for x in 11 21 31; do
                echo "<path d='M$x 25 L$((x + 6)) 17' stroke='$(colour floor_wood)' stroke-width='2.5' stroke-linecap='round'/>"
            done
            ;;
        *)
            echo "<path d='M9 30 L9 18 Q4 16 5 12.5 Q7 7 16 8.5 Q24 5.5 32 8.5 Q41 7 43 12.5 Q44 16 39 18 L39 30 Z' fill='$2' $stroke/>"
            echo "<path d='M13 27 L13 16 Q9 14.5 10 12.5 Q12 10 17 11.2 Q24 8.8 31 11.2 Q36 10 38 12.5 Q39 14.5 35 16 L35 27 Z' fill='$paper'/>"
            ;;
    esac
}

# icon <file> <bread 1-3> <filling colour>
icon() {
    {
        echo "<?xml version='1.0' encoding='UTF-8'?>"
        echo "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 48 48'>"
        lower "$2" "$(crust "$2")"
        # The filling, spilling a little past the slices.
        echo "<path d='M4 31 Q10 36 16 31 Q22 36 28 31 Q34 36 40 31 Q44 33 44 31 L44 28 L4 28 Z' fill='$3' $stroke/>"
        upper "$2" "$(crust "$2")"
        echo "</svg>"
    } > "$1"
}

mkdir -p "$out"
icon "$out/Sandwich.svg" 1 "$(filling 3)"
for b in 1 2 3; do
    for f in 1 2 3; do
        icon "$out/Sandwich$b$f.svg" "$b" "$(filling "$f")"
    done
done
