#!/usr/bin/env bash
# The game in a real window on a virtual display, told to end from outside
# by a hang-up (its terminal closing) and by an interrupt: each time it
# saves, closes and exits with 128 + the signal. (TERM is in window_e2e.sh.)
#   tests/e2e/window_signals_e2e.sh PATH/TO/pillars
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

game="${1:?usage: window_signals_e2e.sh PATH/TO/pillars}"
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
start_display 191 240

echo "0 load play" >"$work/start.txt"
for sig in HUP INT; do
    store="$work/$sig.sqlite3"
    # HUP at its default whatever this script was started with (under nohup
    # the game keeps it ignored, on purpose); exec, so that the job's pid is
    # the game's. Leaks are the unit tests' business, the exit status ours.
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" PILLARS_TRACE_UI=1 \
        python3 -c 'import os, signal, sys
signal.signal(signal.SIGHUP, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' \
        "$game" --prefs "$store" --seed 2 --input "$work/start.txt" play >"$work/game.log" 2>&1 &
    game_pid=$!
    wait_for_log "^ui: buttons pausebutton$" 60 || fail "SIG$sig: the run did not start"
    kill -s "$sig" "$game_pid"
    status=0
    wait "$game_pid" || status=$?
    game_pid=""
    expected=$((128 + $(kill -l "$sig")))
    [[ $status == "$expected" ]] || fail "SIG$sig: the game ended with $status, not $expected"
    grep -qx "SIG$sig: saving and quitting" "$work/game.log" || fail "SIG$sig: no line of the signal"
    grep -qx "window: closed" "$work/game.log" || fail "SIG$sig: no clean close in the log"
    [[ "$("$game" --prefs "$store" prefs get firsttime 2>&1)" == 1 ]] ||
        fail "SIG$sig: the store does not hold what the game wrote"
    echo "SIG$sig: exit $status, closed and saved"
done
echo "PASS: a hang-up and an interrupt close the window saved, with 128 + the signal"
