#!/usr/bin/env bash
# A new player in a real window on a virtual display: a fresh store opens the
# main menu; play leads to the tutorial; finishing it starts the run; back in
# the menu, play starts the run directly.
#   tests/e2e/new_player_e2e.sh PATH/TO/pillars
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

game="${1:?usage: new_player_e2e.sh PATH/TO/pillars}"
for tool in Xvfb xdotool python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/install-deps installs it)"
        exit 77
    fi
done

work="$(mktemp -d)"
xvfb_pid=""
game_pid=""
cleanup() {
    if [[ -n "$game_pid" ]] && kill -0 "$game_pid" 2>/dev/null; then
        kill -KILL "$game_pid" 2>/dev/null || true
    fi
    if [[ -n "$xvfb_pid" ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- game log ---"
    cat "$work/game.log" 2>/dev/null || true
    exit 1
}

# Waits up to $2 seconds for a line matching $1 among the log's lines after
# line $3 (0: all of them).
wait_for_log() {
    local pattern="$1" seconds="$2" after="${3:-0}" i
    for ((i = 0; i < seconds * 10; i++)); do
        if tail -n "+$((after + 1))" "$work/game.log" 2>/dev/null | grep -qE "$pattern"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}
lines() { wc -l <"$work/game.log"; }

display=""
for n in $(seq 141 190); do
    if [[ ! -e "/tmp/.X$n-lock" && ! -e "/tmp/.X11-unix/X$n" ]]; then
        display=":$n"
        break
    fi
done
[[ -n "$display" ]] || fail "no free display number"
Xvfb "$display" -screen 0 720x1280x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break
    sleep 0.1
done
export DISPLAY="$display"
xdotool getmouselocation >/dev/null 2>&1 || fail "the virtual display did not start"

ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" PILLARS_TRACE_UI=1 \
    "$game" --prefs "$work/prefs.sqlite3" --analytics "$work/analytics.jsonl" --seed 3 play >"$work/game.log" 2>&1 &
game_pid=$!

wait_for_log "^ui: buttons .*playbuttonclick" 20 || fail "a fresh store did not open the main menu"
window="$(xdotool search --sync --onlyvisible --name '^pillars$' | head -n 1)"
[[ -n "$window" ]] || fail "no window named pillars"
xdotool windowfocus --sync "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"  # WIDTH, HEIGHT

# A point of the game's screen space (0..1, y up) in the window's 9:16 letterbox.
to_window() {
    python3 - "$WIDTH" "$HEIGHT" "$1" "$2" <<'PY'
import sys
w, h, sx, sy = (float(a) for a in sys.argv[1:])
bw = min(w, round(h * 9 / 16))
bh = min(h, round(w * 16 / 9))
print(int((w - bw) // 2 + sx * bw), int((h - bh) // 2 + (1 - sy) * bh))
PY
}
click() {
    local x y
    read -r x y < <(to_window "$1" "$2")
    xdotool mousemove --window "$window" "$x" "$y" click 1
}

# Play, from the menu: the tutorial, since it was never finished.
mark=$(lines)
click 0.5 0.42
wait_for_log "^ui: buttons .*Home" 10 "$mark" || fail "play did not lead to the tutorial"
grep -q "LetsStart" <(tail -n "+$((mark + 1))" "$work/game.log" | grep '^ui: buttons' | head -n 1) &&
    fail "the tutorial's start button shows before the stick"

# The tutorial's stick: hold until it stops growing, then let go.
mark=$(lines)
read -r cx cy < <(to_window 0.5 0.75)
xdotool mousemove --window "$window" "$cx" "$cy"
xdotool mousedown 1
sleep 1.0
xdotool mouseup 1
wait_for_log "^ui: buttons .*LetsStart" 10 "$mark" || fail "the tutorial's start button never showed"

# Start the game: the run.
mark=$(lines)
click 0.5 0.56
wait_for_log "^ui: buttons pausebutton$" 10 "$mark" || fail "finishing the tutorial did not start the run"

# Back to the menu: pause, then leave.
mark=$(lines)
xdotool key --window "$window" Escape 2>/dev/null || xdotool key Escape
wait_for_log "^ui: buttons .*yesbuttonclick" 5 "$mark" || fail "Escape did not pause the run"
mark=$(lines)
click 0.31 0.46
wait_for_log "^ui: buttons .*playbuttonclick" 10 "$mark" || fail "leaving the run did not open the menu"

# Play again: now straight into the run.
mark=$(lines)
click 0.5 0.42
wait_for_log "^ui: buttons pausebutton$" 10 "$mark" || fail "play did not start the run directly"
if tail -n "+$((mark + 1))" "$work/game.log" | grep -q "LetsStart"; then
    fail "the tutorial came back"
fi

kill -TERM "$game_pid"
for _ in $(seq 50); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
wait "$game_pid" || fail "the game did not end cleanly"
game_pid=""
echo "ok: menu, tutorial, run, menu, run"
