# Shared by the window tests: a virtual display, the game's log, and where a
# point of the game's screen lands in its window. Source it after setting
# `game`; it sets `work`, `xvfb_pid`, `game_pid` and DISPLAY.
# shellcheck shell=bash

for tool in Xvfb xdotool python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/install-deps installs it)"
        exit 77
    fi
done

work="$(mktemp -d)"
# The window keeps its place in the state folder: each test its own.
export XDG_STATE_HOME="$work/state"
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

# Waits up to $2 seconds for a line matching $1 among the game log's lines
# after line $3 (0, the default: all of them).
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

# The number of lines the game has logged so far.
log_lines() { wc -l <"$work/game.log"; }

# A virtual display on a free number from $1 to $2, of the screen $3
# (WIDTHxHEIGHT, 720x1280 unless given). A display started before is
# stopped first.
start_display() {
    local n display="" screen="${3:-720x1280}"
    stop_display
    for n in $(seq "$1" "$2"); do
        if [[ ! -e "/tmp/.X$n-lock" && ! -e "/tmp/.X11-unix/X$n" ]]; then
            display=":$n"
            break
        fi
    done
    [[ -n "$display" ]] || fail "no free display number"
    Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break
        sleep 0.1
    done
    export DISPLAY="$display"
    xdotool getmouselocation >/dev/null 2>&1 || fail "the virtual display did not start"
}

stop_display() {
    if [[ -n "$xvfb_pid" ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    xvfb_pid=""
}

# The game's window, focused; sets `window`, WIDTH and HEIGHT.
find_window() {
    window="$(xdotool search --sync --onlyvisible --name '^Pillars$' | head -n 1)"
    [[ -n "$window" ]] || fail "no window named Pillars"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

# Where a point of the game's screen space (0..1, y up) is in the window:
# the 9:16 letterbox centred in it.
to_window() {
    python3 - "$WIDTH" "$HEIGHT" "$1" "$2" <<'PY'
import sys
w, h, sx, sy = (float(a) for a in sys.argv[1:])
bw = min(w, round(h * 9 / 16))
bh = min(h, round(w * 16 / 9))
print(int((w - bw) // 2 + sx * bw), int((h - bh) // 2 + (1 - sy) * bh))
PY
}

# A click at a point of the game's screen space.
click() {
    local x y
    read -r x y < <(to_window "$1" "$2")
    xdotool mousemove --window "$window" "$x" "$y" click 1
}
