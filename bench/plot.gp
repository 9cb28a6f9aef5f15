# The figures of `make bench` as a PNG: read speed of each client, and the memo
# fill against a plain setPlainText. Call with
#   gnuplot -e "figures='FILE'; output='PNG'; subtitle='TEXT'" bench/plot.gp
set terminal pngcairo size 900,380 font "Liberation Sans,10"
set output output
set datafile separator "\t"
set style fill solid 0.6 border -1
set boxwidth 0.6
set grid ytics
set multiplot layout 1,2 title "readekl: reading a generated journal over loopback (".subtitle.")"

set title "read speed (median, bars min–max)"
set ylabel "requests/s"
set yrange [0:*]
plot figures index 0 using 0:2:xtic(1) with boxes lc rgb "#4a7ebb" notitle, \
     '' index 0 using 0:2:3:4 with yerrorbars lc rgb "black" pt 0 notitle

set title "memo fill (median, bars min–max)"
set ylabel "seconds"
plot figures index 1 using 0:2:xtic(1) with boxes lc rgb "#c0504d" notitle, \
     '' index 1 using 0:2:3:4 with yerrorbars lc rgb "black" pt 0 notitle
unset multiplot
