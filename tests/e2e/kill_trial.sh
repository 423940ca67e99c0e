#!/usr/bin/env bash
# The game killed at random moments, again and again, against one store.
# Every restart must open the store; the best score never goes down; the
# bones only ever hold a value the game itself saved.
#
#   kill_trial.sh PILLARS [KILLS]      (default 200 kills)
#
# The sessions run with --log-saves, whose "store saving: KEY=VALUE ..." lines
# come before each save reaches the disk: after a kill the store holds either
# what it held before or one of the values logged.
set -euo pipefail

game="$1"
kills="${2:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
store="$work/prefs.sqlite3"

fail() {
    echo "FAIL (kill $i): $*"
    echo "--- the killed session's last lines ---"
    tail -n 20 "$work/log" 2>/dev/null || true
    exit 1
}

# Prints the stored integer under $1, or "none"; fails the trial when the
# store does not open or the entry is not an integer.
stored() {
    local listing line
    listing="$("$game" --prefs "$store" prefs list 2>"$work/prefs.err")" ||
        fail "the store does not open: $(cat "$work/prefs.err")"
    line="$(grep -P "^$1\t" <<<"$listing" || true)"
    if [[ -z "$line" ]]; then
        echo none
        return
    fi
    [[ "$line" =~ ^$1$'\t'int$'\t'(-?[0-9]+)$ ]] || fail "entry '$1' is not an integer: '$line'"
    echo "${BASH_REMATCH[1]}"
}

# The values logged for key $1 by the killed session, one a line.
logged() {
    grep '^store saving:' "$work/log" | grep -o " $1=[-0-9]*" | cut -d= -f2 || true
}

scenes=(play classic mainmenu play-swift)
RANDOM=7
best=none
bones=none
i=0
for ((i = 1; i <= kills; i++)); do
    scene="${scenes[i % ${#scenes[@]}]}"
    # Long enough never to end by itself; the kill ends it.
    "$game" --prefs "$store" sim --autoplay --scene "$scene" --seed "$i" --seconds 1000000 \
        --log-saves --analytics "$work/analytics.jsonl" >"$work/log" 2>"$work/err" &
    pid=$!
    # From the first start's store creation to deep into the session.
    sleep "0.$(printf '%03d' $((RANDOM % 400 + 5)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    new_best="$(stored best)"
    new_bones="$(stored cherry)"

    if [[ "$new_best" != "$best" ]]; then
        if [[ "$best" != none && ( "$new_best" == none || "$new_best" -lt "$best" ) ]]; then
            fail "best went down from $best to $new_best"
        fi
        grep -qx -- "$new_best" <(logged best) || fail "best holds $new_best, which the game never saved"
    fi
    if [[ "$new_bones" != "$bones" ]]; then
        [[ "$new_bones" != none ]] || fail "the bones ($bones) are gone"
        grep -qx -- "$new_bones" <(logged cherry) ||
            fail "the bones hold $new_bones, which the game never saved (before: $bones)"
    fi
    best="$new_best"
    bones="$new_bones"
done

echo "PASS: $kills kills; the store opened every time; best ended at $best, the bones at $bones"
