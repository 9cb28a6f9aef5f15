# The figures of `make bench` as a PNG: each client's time as a ratio to the
# floor client's of the same round (goals marked), the memo fill against a plain
# setPlainText, and ekl read's time per line and peak memory over journal sizes.
# Call with
#   gnuplot -e "figures='FILE'; output='PNG'; subtitle='TEXT'" bench/plot.gp
set terminal pngcairo size 1200,380 font "Liberation Sans,10"
set output output
set datafile separator "\t"
set style fill solid 0.6 border -1
set boxwidth 0.6
set grid ytics
set multiplot layout 1,3 title "readekl: reading a generated journal over loopback (".subtitle.")"

set title "time / floor's (median, bars min–max; dashes: goal)"
set ylabel "ratio to the floor client"
set yrange [0:*]
plot figures index 0 using 0:2:xtic(1) with boxes lc rgb "#4a7ebb" notitle, \
     '' index 0 using 0:2:3:4 with yerrorbars lc rgb "black" pt 0 notitle, \
     '' index 0 using ($0 - 0.35):($5 > 0 ? $5 : 1/0):(0.7):(0) with vectors nohead lc rgb "#c0504d" lw 2 dt 2 notitle

set title "memo fill (median, bars min–max)"
set ylabel "seconds"
plot figures index 1 using 0:2:xtic(1) with boxes lc rgb "#c0504d" notitle, \
     '' index 1 using 0:2:3:4 with yerrorbars lc rgb "black" pt 0 notitle

set title "ekl read -q -o FILE over journal sizes"
set logscale x
set xlabel "lines"
set ylabel "µs per line"
set y2label "peak RSS / bound"
set y2range [0:1.2]
set y2tics
set ytics nomirror
plot figures index 2 using 1:2 with linespoints lc rgb "#4a7ebb" pt 7 title "µs per line", \
     '' index 2 using 1:($3/$4) axes x1y2 with linespoints lc rgb "#9bbb59" pt 5 title "RSS / (2 × wire + 8 MiB)"
unset multiplot
