#!/usr/bin/env bash
# Pictures of the window on a virtual display, looked at: --screenshot of a
# game left through Exit and Yes is the exit question as it was last shown
# (exit 0), not an error; F12, from a game started in /, goes to the
# user's pictures folder under a dated name of its own, else to ~/Pictures,
# else to the data folder, and the log says where or why not.
#   tests/e2e/window_shots_e2e.sh PATH/TO/pillars
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

game="${1:?usage: window_shots_e2e.sh PATH/TO/pillars}"
game="$(realpath "$game")"
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
start_display 341 390

# --screenshot OUT --frames N with the script $3; the exit status must be $4.
shoot() {
    local out="$1" frames="$2" script="$3" expected="$4" status=0
    printf '%s\n' "$script" >"$work/script.txt"
    rm -f "$work/prefs.sqlite3"
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$game" --prefs "$work/prefs.sqlite3" --seed 2 \
        --input "$work/script.txt" --frames "$frames" --screenshot "$out" >"$work/game.log" 2>&1 || status=$?
    [[ $status == "$expected" ]] || fail "--frames $frames with '$script': exit $status, not $expected"
}

# Mean difference per channel of two pictures of one size, 0 to 255.
difference() {
    python3 - "$1" "$2" "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from read_png import read_png
(w1, h1, a), (w2, h2, b) = read_png(sys.argv[1]), read_png(sys.argv[2])
assert (w1, h1) == (w2, h2), f"{w1}x{h1} against {w2}x{h2}"
total = count = 0
for y in range(0, h1, 3):
    ra, rb = a[y], b[y]
    for i in range(0, 4 * w1, 12):
        total += abs(ra[i] - rb[i]) + abs(ra[i + 1] - rb[i + 1]) + abs(ra[i + 2] - rb[i + 2])
        count += 3
print(f"{total / count:.2f}")
PY
}

# --- Exit, then Yes, with frames to spare: the last picture is written --
question="0.5 click Exitbtn"
shoot "$work/left.png" 600 "$question
1.0 click yesbuttonclick" 0
[[ -s "$work/left.png" ]] || fail "no picture of the game left by Exit and Yes"
# The same question, shown until the frame Yes came in, and the menu alone.
shoot "$work/question.png" 62 "$question" 0
shoot "$work/menu.png" 62 "" 0
to_question="$(difference "$work/left.png" "$work/question.png")"
to_menu="$(difference "$work/left.png" "$work/menu.png")"
echo "left by Yes: $to_question from the question shown, $to_menu from the menu"
python3 -c "import sys; q, m = map(float, sys.argv[1:]); sys.exit(0 if q < 3 and m > 3 * q + 2 else 1)" \
    "$to_question" "$to_menu" || fail "the last picture is not the exit question"

# --- F12 --------------------------------------------------------------
# One case: its name, the setup (run in a fresh $home), the folder the
# pictures must land in ("" for none: an error with its reason instead).
f12_case() {
    local name="$1" setup="$2" expected="$3" mark shots first second
    home="$work/home-$RANDOM"
    mkdir -p "$home"
    (cd "$home" && eval "$setup")
    (cd / && exec env -u PILLARS_SCREENSHOT_DIR -u XDG_PICTURES_DIR -u XDG_CONFIG_HOME HOME="$home" \
        XDG_DATA_HOME="$home/data" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" PILLARS_TRACE_UI=1 \
        "$game" --prefs "$home/prefs.sqlite3" --seed 2 play >"$work/game.log" 2>&1) &
    game_pid=$!
    wait_for_log "^ui: buttons .*playbuttonclick" 60 || fail "$name: the main menu did not open"
    find_window
    for _ in 1 2; do
        mark=$(log_lines)
        xdotool key --window "$window" F12 2>/dev/null || xdotool key F12
        wait_for_log "^(screenshot: |error: the screenshot could not be written: )" 5 "$mark" ||
            fail "$name: F12 wrote nothing to the log"
    done
    kill -TERM "$game_pid"
    wait "$game_pid" || true
    game_pid=""
    if [[ -z "$expected" ]]; then
        grep -q "^error: the screenshot could not be written: $home/.*: Not a directory$" "$work/game.log" ||
            fail "$name: no error naming the folder and the reason"
        echo "$name: $(grep -m1 '^error: the screenshot' "$work/game.log")"
        return
    fi
    mapfile -t shots < <(grep '^screenshot: ' "$work/game.log" | cut -d' ' -f2-)
    ((${#shots[@]} == 2)) || fail "$name: ${#shots[@]} screenshots logged, not 2"
    first="${shots[0]}"
    second="${shots[1]}"
    [[ "$first" != "$second" ]] || fail "$name: both screenshots went to $first"
    for shot in "$first" "$second"; do
        [[ "$(dirname "$shot")" == "$home/$expected" ]] || fail "$name: $shot is not in $home/$expected"
        [[ "$(basename "$shot")" =~ ^pillars-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png$ ]] || fail "$name: $shot is not dated"
        [[ -s "$shot" ]] || fail "$name: $shot is empty"
    done
    echo "$name: $(basename "$first"), $(basename "$second") in ~/$expected"
}

f12_case "the pictures folder of user-dirs.dirs" \
    "mkdir -p .config && echo 'XDG_PICTURES_DIR=\"\$HOME/Bilder\"' >.config/user-dirs.dirs" Bilder
f12_case "no user-dirs.dirs" "" Pictures
f12_case "a pictures folder switched off" \
    "mkdir -p .config && echo 'XDG_PICTURES_DIR=\"\$HOME/\"' >.config/user-dirs.dirs" Pictures
f12_case "no room in ~/Pictures" "touch Pictures" data/pillars
f12_case "nowhere to write" "touch Pictures data" ""

# --- F11 on a screen without a window manager ------------------------
# Distinct colours in a picture, and its size: "WIDTH HEIGHT COLOURS".
look() {
    python3 - "$1" "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from read_png import read_png
w, h, rows = read_png(sys.argv[1])
colours = {tuple(rows[y][4 * x:4 * x + 3]) for y in range(0, h, 4) for x in range(0, w, 4)}
print(w, h, len(colours))
PY
}
start_display 341 390 1366x768
rm -rf "$XDG_STATE_HOME"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" PILLARS_TRACE_UI=1 PILLARS_SCREENSHOT_DIR="$work/f11" \
    "$game" --prefs "$work/f11.sqlite3" --seed 2 play >"$work/game.log" 2>&1 &
game_pid=$!
wait_for_log "^ui: buttons .*playbuttonclick" 60 || fail "F11: the main menu did not open"
find_window
windowed="$X $Y $WIDTH $HEIGHT"
# Waits up to five seconds for the window to lie at $1 ("X Y WIDTH HEIGHT").
wait_geometry() {
    for _ in $(seq 50); do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        [[ "$X $Y $WIDTH $HEIGHT" == "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}
for state in on off; do
    xdotool key --window "$window" F11 2>/dev/null || xdotool key F11
    if [[ $state == on ]]; then
        wait_geometry "0 0 1366 768" || fail "full screen does not cover the screen: ${WIDTH}x${HEIGHT} at $X,$Y"
    else
        wait_geometry "$windowed" || true
    fi
    wait_for_log "^window: full screen $state$" 5 || fail "the log does not say full screen $state"
    echo "full screen $state: the window ${WIDTH}x${HEIGHT} at $X,$Y"
    if [[ $state == on ]]; then
        mark=$(log_lines)
        xdotool key --window "$window" F12 2>/dev/null || xdotool key F12
        wait_for_log "^screenshot: " 5 "$mark" || fail "F12 wrote no screenshot in full screen"
        read -r pw ph colours < <(look "$(tail -n "+$((mark + 1))" "$work/game.log" | grep -m1 '^screenshot: ' | cut -d' ' -f2-)")
        echo "full screen: a ${pw}x${ph} picture of $colours colours"
        ((ph == 768 && (pw == 432 || pw == 431) && colours > 100)) || fail "full screen draws no letterboxed game"
    else
        [[ "$X $Y $WIDTH $HEIGHT" == "$windowed" ]] || fail "back from full screen at $X $Y $WIDTH $HEIGHT, not $windowed"
    fi
done
kill -TERM "$game_pid"
wait "$game_pid" || true
game_pid=""

# The same for --screenshot: full screen from the first frames, left by
# Exit and Yes once the frames are well past.
printf '30.0 click Exitbtn\n30.1 click yesbuttonclick\n' >"$work/late.txt"
rm -f "$work/f11.sqlite3"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" PILLARS_TRACE_UI=1 "$game" --prefs "$work/f11.sqlite3" \
    --seed 2 --input "$work/late.txt" --frames 100000 --screenshot "$work/full.png" >"$work/game.log" 2>&1 &
game_pid=$!
wait_for_log "^ui: buttons .*playbuttonclick" 60 || fail "--screenshot: the main menu did not open"
find_window
xdotool key --window "$window" F11 2>/dev/null || xdotool key F11
wait_geometry "0 0 1366 768" || fail "--screenshot: F11 did not cover the screen"
status=0
wait "$game_pid" || status=$?
game_pid=""
[[ $status == 0 ]] || fail "--screenshot in full screen: exit $status"
read -r pw ph colours < <(look "$work/full.png")
echo "--screenshot in full screen: a ${pw}x${ph} picture of $colours colours"
((ph == 768 && (pw == 432 || pw == 431) && colours > 100)) || fail "--screenshot in full screen is empty"

echo "PASS: pictures of the window"
