# The soak's frame times against the frame number, for bench/run:
#   gnuplot -e "frames='F'; series='S'; out='P.png'; tour=N; block=B; scenes='a b c'; title_text='...'" bench/soak-frame-times.gp
# `frames` is the file `pillars sim --frame-times` wrote, `series` the
# median and maximum of each `block` frames from `pillars_bench_report soak`,
# `tour` the frames between scene loads (0: none), `scenes` the scene each
# load brings.

set terminal pngcairo size 1400,700 font "DejaVu Sans,11"
set output out
set title title_text
set xlabel "frame"
set ylabel "wall time of the frame's step (µs, log scale)"
set logscale y
set format y "%g"
set grid ytics mytics lc rgb "#dddddd"
set key below
set xrange [0:*]
# Up to the 60 Hz line at least, however short the frames were.
stats series using 3 nooutput
top = STATS_max * 2 > 30000 ? STATS_max * 2 : 30000
set yrange [0.5:top]

# One 60 Hz frame: the whole budget of a frame in the window.
set arrow from graph 0, first 16666.7 to graph 1, first 16666.7 nohead dt 2 lc rgb "#cc0000"
set label "one frame at 60 Hz" at graph 0.99, first 16666.7 right offset 0,0.7 tc rgb "#cc0000"

if (tour > 0) {
    n = words(scenes)
    do for [i=1:n] {
        set arrow from first i*tour, graph 0 to first i*tour, graph 1 nohead lc rgb "#999999" dt 3
        set label word(scenes, i) at first i*tour, graph 0.97 left offset 0.3,0 tc rgb "#555555" font ",9"
    }
}

plot frames using 1:($2 > 0.5 ? $2 : 0.5) with points pt 7 ps 0.12 lc rgb "#88a8d8" title "each frame", \
     series using 1:3 with steps lw 2 lc rgb "#d05020" title sprintf("maximum of each %d frames", block), \
     series using 1:2 with steps lw 2 lc rgb "#206020" title sprintf("median of each %d frames", block)
