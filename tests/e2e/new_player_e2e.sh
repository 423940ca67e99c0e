#!/usr/bin/env bash
# A new player in a real window on a virtual display: a fresh store opens the
# main menu; play leads to the tutorial; finishing it starts the run; back in
# the menu, play starts the run directly.
#   tests/e2e/new_player_e2e.sh PATH/TO/pillars
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

game="${1:?usage: new_player_e2e.sh PATH/TO/pillars}"
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
start_display 141 190

ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" PILLARS_TRACE_UI=1 \
    "$game" --prefs "$work/prefs.sqlite3" --analytics "$work/analytics.jsonl" --seed 3 play >"$work/game.log" 2>&1 &
game_pid=$!

wait_for_log "^ui: buttons .*playbuttonclick" 60 || fail "a fresh store did not open the main menu"
find_window

# Play, from the menu: the tutorial, since it was never finished.
mark=$(log_lines)
click 0.5 0.475
wait_for_log "^ui: buttons .*Home" 10 "$mark" || fail "play did not lead to the tutorial"
grep -q "LetsStart" <(tail -n "+$((mark + 1))" "$work/game.log" | grep '^ui: buttons' | head -n 1) &&
    fail "the tutorial's start button shows before the stick"

# The tutorial's stick: hold until it stops growing, then let go.
mark=$(log_lines)
read -r cx cy < <(to_window 0.5 0.75)
xdotool mousemove --window "$window" "$cx" "$cy"
xdotool mousedown 1
sleep 1.0
xdotool mouseup 1
wait_for_log "^ui: buttons .*LetsStart" 10 "$mark" || fail "the tutorial's start button never showed"

# Start the game: the run.
mark=$(log_lines)
click 0.5 0.56
wait_for_log "^ui: buttons pausebutton$" 10 "$mark" || fail "finishing the tutorial did not start the run"

# Back to the menu: pause, then leave.
mark=$(log_lines)
xdotool key --window "$window" Escape 2>/dev/null || xdotool key Escape
wait_for_log "^ui: buttons .*yesbuttonclick" 5 "$mark" || fail "Escape did not pause the run"
mark=$(log_lines)
click 0.31 0.46
wait_for_log "^ui: buttons .*playbuttonclick" 10 "$mark" || fail "leaving the run did not open the menu"

# Play again: now straight into the run.
mark=$(log_lines)
click 0.5 0.475
wait_for_log "^ui: buttons pausebutton$" 10 "$mark" || fail "play did not start the run directly"
if tail -n "+$((mark + 1))" "$work/game.log" | grep -q "LetsStart"; then
    fail "the tutorial came back"
fi

kill -TERM "$game_pid"
for _ in $(seq 50); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
status=0
wait "$game_pid" || status=$?
game_pid=""
[[ $status == 143 ]] || fail "the game did not end cleanly (exit $status, not 143: 128 + SIGTERM)"
echo "ok: menu, tutorial, run, menu, run"
