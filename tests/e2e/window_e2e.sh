#!/usr/bin/env bash
# The game in a real window on a virtual display, played from outside with
# the mouse and keyboard: one turn of the stick, a screenshot, a pause and a
# resume, then a close.
#   tests/e2e/window_e2e.sh PATH/TO/pillars
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

game="${1:?usage: window_e2e.sh PATH/TO/pillars}"
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
start_display 90 140

# --- the game ---------------------------------------------------------------
# Straight to the run, whichever scene the game starts with; seed 2 gives
# the dusk sky. Leaks are not this test's business (the unit tests look for
# them); the game's own exit code is.
echo "0 load play" >"$work/start.txt"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" PILLARS_TRACE_UI=1 PILLARS_SCREENSHOT_DIR="$work" \
    "$game" --prefs "$work/prefs.sqlite3" --seed 2 --input "$work/start.txt" play >"$work/game.log" 2>&1 &
game_pid=$!

wait_for_log "^ui: buttons pausebutton$" 60 || fail "the run did not start"
find_window
echo "window $window: ${WIDTH}x${HEIGHT}"

# --- one turn: the next pillar's centre is 2.85 units from the stick, which
# grows 2 units a second; anywhere from 1.2 s to 1.65 s lands on it.
read -r cx cy < <(to_window 0.5 0.6)
xdotool mousemove --window "$window" "$cx" "$cy"
xdotool mousedown 1
sleep 1.42
xdotool mouseup 1
if wait_for_log "^ui: score [1-9]" 6; then
    grep -qE "^perfect$|^ui: score [1-9]" "$work/game.log"
    echo "turn judged: $(grep -E '^perfect$|^ui: score' "$work/game.log" | tr '\n' ' ')"
elif grep -q "ReviveWithBones" "$work/game.log"; then
    echo "turn judged: the hero fell; the revive panel is up"
else
    fail "no judgement of the turn in the log"
fi

# --- a screenshot of the window, read back and looked at ------------------
xdotool key --window "$window" F12 2>/dev/null || xdotool key F12
wait_for_log "^screenshot: " 5 || fail "F12 wrote no screenshot"
shot="$(grep -m1 '^screenshot: ' "$work/game.log" | cut -d' ' -f2-)"
python3 - "$shot" "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)" <<'EOF' || fail "the screenshot does not show the run"
import os, sys
sys.path.insert(0, sys.argv[2])
from read_png import read_png
w, h, rows = read_png(sys.argv[1])
# Deflated, a picture of the window stays small.
size = os.path.getsize(sys.argv[1])
assert size < 400 * 1024 * (w * h) / (540 * 960), f"{size} bytes for {w}x{h}"
colours, pillar, hero = set(), 0, 0
for y in range(0, h, 2):
    row = rows[y]
    for x in range(0, w, 2):
        r, g, b = row[4 * x], row[4 * x + 1], row[4 * x + 2]
        colours.add((r >> 3, g >> 3, b >> 3))
        if r < 60 and g < 60 and 20 < b < 90 and b > r:
            pillar += 1  # the dark stone of the pillars
        # The hero's face, between hood and headband, just above the
        # walking line (at 11/16 of the height from the top).
        if 0.6 * h < y < 0.7 * h and abs(r - 246) < 14 and abs(g - 207) < 14 and abs(b - 166) < 14:
            hero += 1
print(f"screenshot {w}x{h}, {size} bytes: {len(colours)} colours, {pillar} pillar samples, {hero} face samples")
assert len(colours) > 300, "too few colours: blank or flat"
assert pillar > 2000, "no pillars"
assert hero > 3, "no hero"
EOF

# True once the game's latest set of buttons is the run's own again (its
# pause button back), within five seconds.
run_resumed() {
    local i
    for ((i = 0; i < 50; i++)); do
        if tail -n 1 <(grep '^ui: buttons' "$work/game.log") | grep -qE "pausebutton"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# --- pause with Escape, resume with the panel's button --------------------
xdotool key --window "$window" Escape 2>/dev/null || xdotool key Escape
wait_for_log "^ui: buttons .*nobuttonclick" 5 || fail "Escape did not bring up the pause panel"
echo "paused: $(grep -E '^ui: buttons .*nobuttonclick' "$work/game.log" | tail -n 1)"
read -r nx ny < <(to_window 0.69 0.46)
xdotool mousemove --window "$window" "$nx" "$ny" click 1
run_resumed || fail "the no button did not resume the run"
echo "resumed: $(grep '^ui: buttons' "$work/game.log" | tail -n 1)"

# --- the same by the keyboard alone: Escape pauses, Return resumes --------
paused_before=$(grep -cE '^ui: buttons .*nobuttonclick' "$work/game.log")
xdotool key --window "$window" Escape 2>/dev/null || xdotool key Escape
for _ in $(seq 50); do
    (( $(grep -cE '^ui: buttons .*nobuttonclick' "$work/game.log") > paused_before )) && break
    sleep 0.1
done
(( $(grep -cE '^ui: buttons .*nobuttonclick' "$work/game.log") > paused_before )) ||
    fail "Escape did not pause the run again"
xdotool key --window "$window" Return 2>/dev/null || xdotool key Return
run_resumed || fail "Return did not press the pause panel's resume"
echo "resumed by Return: $(grep '^ui: buttons' "$work/game.log" | tail -n 1)"

# --- a signal to end: the game saves and ends by itself, as a signal ends a program
kill -TERM "$game_pid"
status=0
wait "$game_pid" || status=$?
game_pid=""
[[ $status == 143 ]] || fail "the game ended with $status, not 143 (128 + SIGTERM)"
grep -q "^window: closed$" "$work/game.log" || fail "no clean close in the log"
[[ -s "$work/prefs.sqlite3" ]] || fail "the store was not saved"
echo "PASS: window turn, screenshot, pause and resume by mouse and by keys, close"
