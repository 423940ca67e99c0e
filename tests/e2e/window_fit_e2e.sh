#!/usr/bin/env bash
# The window on screens of common sizes, each a virtual display: the first
# window is the largest of the game's 9:16 shape that fits the screen with a
# margin, wholly on it; resized, the picture letterboxes to the new shape;
# moved and resized, it opens there at the next start; kept from a larger
# screen, it is brought back on to this one.
#   tests/e2e/window_fit_e2e.sh PATH/TO/pillars
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

game="${1:?usage: window_fit_e2e.sh PATH/TO/pillars}"
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Starts the game and waits for its window; sets WIDTH, HEIGHT, X and Y.
open_game() {
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" PILLARS_TRACE_UI=1 PILLARS_SCREENSHOT_DIR="$work" \
        "$game" --prefs "$work/prefs.sqlite3" --seed 2 play >"$work/game.log" 2>&1 &
    game_pid=$!
    wait_for_log "^ui: buttons .*playbuttonclick" 60 || fail "the main menu did not open"
    find_window
}

close_game() {
    kill -TERM "$game_pid"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=""
    [[ $status == 143 ]] || fail "the game ended with $status, not 143 (128 + SIGTERM)"
}

# The window lies wholly on the screen ($1 x $2).
on_screen() {
    ((X >= 0 && Y >= 0 && X + WIDTH <= $1 && Y + HEIGHT <= $2)) ||
        fail "the window ${WIDTH}x${HEIGHT} at $X,$Y is not wholly on the $1x$2 screen"
}

# A screenshot by F12, which holds the game's letterbox: prints its width,
# its height, and how many of the middle row's pixels are the bars' black.
shot_size() {
    local mark
    mark=$(log_lines)
    xdotool key --window "$window" F12 2>/dev/null || xdotool key F12
    wait_for_log "^screenshot: " 5 "$mark" || fail "F12 wrote no screenshot"
    python3 - "$(tail -n "+$((mark + 1))" "$work/game.log" | grep -m1 '^screenshot: ' | cut -d' ' -f2-)" \
        "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from read_png import read_png
w, h, rows = read_png(sys.argv[1])
row = rows[h // 2]
print(w, h, sum(1 for x in range(w) if sum(row[4 * x:4 * x + 3]) <= 30))
PY
}

for screen in 1366x768 800x600 1920x1080 3840x2160; do
    sw=${screen%x*}
    sh=${screen#*x}
    start_display 291 340 "$screen"
    rm -rf "$XDG_STATE_HOME" "$work/prefs.sqlite3"
    open_game
    echo "$screen: window ${WIDTH}x${HEIGHT} at $X,$Y"
    on_screen "$sw" "$sh"
    # The game's shape, to the pixel, and as large as the margins allow.
    ((WIDTH * 16 - HEIGHT * 9 <= 16 && HEIGHT * 9 - WIDTH * 16 <= 16)) || fail "$screen: not 9:16"
    ((HEIGHT * 100 >= sh * 80)) || fail "$screen: a window of $HEIGHT rows on a screen of $sh is not the largest"
    close_game
    [[ "$(cat "$XDG_STATE_HOME/pillars/window.txt")" == "$X $Y $WIDTH $HEIGHT" ]] ||
        fail "$screen: the place kept is '$(cat "$XDG_STATE_HOME/pillars/window.txt")'"
done

# On the laptop's screen: a wider window draws the game in a letterbox of
# its shape; moved and resized, it
# opens there again; a place kept from a larger screen is brought back.
start_display 291 340 1366x768
rm -rf "$XDG_STATE_HOME"
open_game
read -r pw ph black < <(shot_size)
echo "fitted: a ${pw}x${ph} picture, $black black pixels across its middle"
((pw == WIDTH && ph == HEIGHT && black == 0)) || fail "the fitted window is not all game"
xdotool windowsize --sync "$window" 900 600 2>/dev/null || xdotool windowsize "$window" 900 600
xdotool windowmove --sync "$window" 40 30 2>/dev/null || xdotool windowmove "$window" 40 30
sleep 0.5
read -r pw ph black < <(shot_size)
echo "resized to 900x600: a ${pw}x${ph} picture, $black black pixels across its middle"
# 9:16 of 600 rows is 337.5 columns.
((ph == 600 && (pw == 337 || pw == 338) && black == 0)) || fail "the letterbox did not follow the window"
eval "$(xdotool getwindowgeometry --shell "$window")"
kept="$X $Y 900 600"
close_game
[[ "$(cat "$XDG_STATE_HOME/pillars/window.txt")" == "$kept" ]] ||
    fail "kept '$(cat "$XDG_STATE_HOME/pillars/window.txt")', not '$kept'"
open_game
[[ "$X $Y $WIDTH $HEIGHT" == "$kept" ]] || fail "opened at $X $Y $WIDTH $HEIGHT, not where it was left ($kept)"
close_game

printf '2200 1300 1125 2000\n' >"$XDG_STATE_HOME/pillars/window.txt"
open_game
echo "kept from a larger screen: window ${WIDTH}x${HEIGHT} at $X,$Y"
on_screen 1366 768
((HEIGHT * 100 >= 768 * 80)) || fail "it was shrunk further than the screen needs"
((WIDTH * 16 - HEIGHT * 9 <= 16 && HEIGHT * 9 - WIDTH * 16 <= 16)) || fail "its shape was not kept"
close_game
echo "PASS: the window fits 1366x768, 800x600, 1920x1080 and 3840x2160, letterboxes, and keeps its place"
