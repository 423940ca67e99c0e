#!/usr/bin/env bash
# A display variable that names no server: the game says which display it
# could not open, in one line, and exits 1 at once, leaving its store free
# for the next start. Only a video driver asked for by SDL_VIDEODRIVER runs
# the game without a display.
#   tests/e2e/dead_display_e2e.sh PATH/TO/pillars
set -euo pipefail

game="${1:?usage: dead_display_e2e.sh PATH/TO/pillars}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"
chmod 700 "$work/run"

fail() {
    echo "FAIL: $*"
    cat "$work/err" 2>/dev/null || true
    exit 1
}

# An X display number with nothing there.
dead=""
for n in $(seq 400 460); do
    if [[ ! -e "/tmp/.X$n-lock" && ! -e "/tmp/.X11-unix/X$n" ]]; then
        dead=":$n"
        break
    fi
done
[[ -n "$dead" ]] || fail "no free display number"

# name | environment | what the one line names
cases=(
    "a dead X display|DISPLAY=$dead|DISPLAY=$dead"
    "a dead Wayland display|WAYLAND_DISPLAY=pillars-dead-$$|WAYLAND_DISPLAY=pillars-dead-$$"
    "both dead|DISPLAY=$dead WAYLAND_DISPLAY=pillars-dead-$$|DISPLAY=$dead.*WAYLAND_DISPLAY=pillars-dead-$$"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name environment named <<<"$entry"
    rm -f "$work/prefs.sqlite3"
    status=0
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/run" $environment \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" timeout 30 \
        "$game" --prefs "$work/prefs.sqlite3" play >"$work/out" 2>"$work/err" || status=$?
    [[ $status == 1 ]] || fail "$name: exit $status, not 1"
    [[ $(wc -l <"$work/err") == 1 ]] || fail "$name: not one line on standard error"
    grep -q "^pillars: cannot open the display .*$named" "$work/err" || fail "$name: the line does not name $named"
    # The store is free again: a game on it now starts.
    "$game" --prefs "$work/prefs.sqlite3" prefs set sound int 1 >/dev/null || fail "$name: the store is still held"
    echo "$name: $(cat "$work/err")"
done

# Asked for by name, the offscreen driver plays without a display.
status=0
env -u WAYLAND_DISPLAY DISPLAY="$dead" SDL_VIDEODRIVER=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    timeout 60 "$game" --prefs "$work/prefs.sqlite3" --frames 3 --screenshot "$work/shot.png" \
    >"$work/out" 2>"$work/err" || status=$?
[[ $status == 0 && -s "$work/shot.png" ]] || fail "SDL_VIDEODRIVER=offscreen: exit $status"
echo "PASS: a display that does not answer ends the start with one line naming it; a driver asked for runs"
