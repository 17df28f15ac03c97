#!/usr/bin/env bash
# Draws the amplitude listing of an analyser's report with gnuplot: the level
# of every bin in dB relative to bin 1 (the fundamental), the harmonics that
# TDH sums (bins 2 to 25) in their own colour and the strong ones labelled,
# the TDH value in the title. Any samples' report will do; where bin 1 is
# zero (TDH is then inf or nan) the levels are relative to the largest other
# bin instead (bin 0 if there is none), and the title says so. Writes OUTBASE.png and OUTBASE.svg.
#
# usage: tools/plot_spectrum.sh REPORT OUTBASE [TITLE]
#   REPORT   a report or a capture holding one (CR LF and other lines are ignored)
#   TITLE    defaults to REPORT's file name without .txt
set -euo pipefail

if (($# < 2 || $# > 3)); then
    echo "usage: $0 REPORT OUTBASE [TITLE]" >&2
    exit 2
fi
report=$1
outbase=$2
title=${3:-$(basename "$report" .txt)}
command -v gnuplot >/dev/null || { echo "$0: gnuplot not found (Debian: apt-get install gnuplot-nox)" >&2; exit 2; }
[[ -r $report ]] || { echo "$0: cannot read $report" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Bins whose level is at or below the floor (a zero amplitude has none) are
# drawn on it.
floor_db=-140
label_above_db=-60

# One line per bin: index, dB level, 1 if TDH counts it; the TDH value last.
awk -v floor="$floor_db" -v out="$work/bins.dat" -v tdhfile="$work/tdh" -v notefile="$work/note" '
    { sub(/\r+$/, "") }
    /^ indice [0-9]+\t amplitude:([-0-9.]+|-?inf|-?nan) $/ {
        split($0, f, /[ \t:]+/)
        amplitude[f[3] + 0] = f[5] + 0; seen[f[3] + 0] = 1
    }
    /^TDH : / { tdh = substr($0, 7) }
    END {
        for (c = 0; c < 128; c++) if (!(c in seen)) { print "amplitude line for bin " c " missing" > "/dev/stderr"; exit 1 }
        if (tdh == "") { print "no TDH line" > "/dev/stderr"; exit 1 }
        reference = 1; note = ""
        if (amplitude[1] > 0) reference = amplitude[1]
        else {
            # The largest bin besides the mean level, or the mean level alone.
            reference = 0
            for (c = 1; c < 128; c++) if (amplitude[c] > 0 && (reference == 0 || amplitude[c] > amplitude[reference])) reference = c
            note = amplitude[reference] > 0 ? "bin 1 is zero: levels relative to bin " reference : "every bin is zero"
            reference = amplitude[reference] > 0 ? amplitude[reference] : 1
        }
        for (c = 0; c < 128; c++) {
            db = amplitude[c] > 0 ? 20 * log(amplitude[c] / reference) / log(10) : floor
            printf "%d %.3f %d\n", c, (db < floor ? floor : db), (c >= 2 && c <= 25) > out
        }
        print tdh > tdhfile
        print note > notefile
    }' "$report" || { echo "$0: $report holds no complete amplitude listing and TDH line" >&2; exit 1; }
tdh=$(cat "$work/tdh")
note=$(cat "$work/note")
reference_name="bin 1"
fundamental_label=1
if [[ -n $note ]]; then
    tdh="$tdh ($note)"
    reference_name="the largest bin"
    fundamental_label=-1
fi

# gnuplot takes a title in double quotes; keep the user's text out of its syntax.
safe_title=${title//[\"\\\`]/}

plot() {
    local terminal=$1 output=$2
    gnuplot <<GNUPLOT
set terminal $terminal noenhanced
set output "$output"
set title "Amplitude spectrum of $safe_title:  TDH $tdh" font ",13"
set xlabel "bin"
set ylabel "level relative to $reference_name (dB)"
set xrange [-1:128]
set yrange [$floor_db:45]
set xtics 0,8,128
set mxtics 2
set ytics 20
set grid ytics xtics lc rgb "#dddddd"
set key top right box opaque
set style rect fc rgb "#fff3d6" fs solid 1.0 noborder
set object 1 rect from 1.5,$floor_db to 25.5,45 behind
set label 1 "bins 2-25: TDH" at 15,35 center font ",10" tc rgb "#a06000"
# Each bin is a line from the floor up to its level.
plot "$work/bins.dat" using 1:($floor_db):(0):(\$3 == 0 ? \$2 - $floor_db : 1/0) with vectors nohead lw 2 lc rgb "#5b7fa8" title "bin", \
     "" using 1:($floor_db):(0):(\$3 == 1 ? \$2 - $floor_db : 1/0) with vectors nohead lw 3 lc rgb "#d9480f" title "harmonic bin (in TDH)", \
     "" using 1:(\$3 == 1 && \$2 > $label_above_db ? \$2 : 1/0) with points pt 7 ps 1.1 lc rgb "#d9480f" notitle, \
     "" using 1:(\$3 == 1 && \$2 > $label_above_db ? \$2 : 1/0):(sprintf("h%d %.1f dB", \$1, \$2)) \
        with labels rotate by 90 left offset 0,0.8 font ",10" tc rgb "#d9480f" notitle, \
     "" using 1:(\$1 == $fundamental_label ? \$2 : 1/0):("fundamental") with labels rotate by 90 left offset 0,0.8 font ",10" notitle
GNUPLOT
}

mkdir -p "$(dirname "$outbase")"
plot "pngcairo size 1000,560 font 'sans,11'" "$outbase.png"
plot "svg size 1000,560 font 'sans,11' background rgb 'white'" "$outbase.svg"
echo "$outbase.png $outbase.svg"
