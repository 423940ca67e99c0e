#!/usr/bin/env bash
# The game killed at random moments, again and again, against one store.
# Every restart must open the store; the best score never goes down; the
# bones only ever hold a value the game itself saved; and the whole store is
# always one of the states the game saved, never a mix of two, and never one
# older than its last flush.
#
#   kill_trial.sh PILLARS [KILLS [STORE_FOLDER]]   (default 200 kills)
#
# STORE_FOLDER holds the store instead of the trial's own temporary folder
# (scripts/soak --small-disk puts it on a small, nearly full disk); the log
# and the analytics file stay in the temporary folder.
#
# The sessions run with --log-saves, whose "store saving: KEY=VALUE ..." lines
# come before each save is handed to the disk, and --log-flushes, whose
# "store flushed" lines come once every save before them is on disk. The
# states the game saved are the store as the session found it, then that with
# each logged save applied in turn; after a kill the store must equal one of
# them, at or after the last flush.
set -euo pipefail

game="$1"
kills="${2:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
store="${3:-$work}/prefs.sqlite3"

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

# Prints "ok J F" when the listing in $work/after equals the state after the
# J-th save of the killed session (the state it started from, in
# $work/before, being the 0th) and the last flush came after save F <= J;
# else "mix F", or "lost J F" for a state older than the last flush.
find_state() {
    awk -F '\t' '
        # A listing line: key, kind, value.
        FILENAME == ARGV[1] { start[$1] = $2 "\t" $3; next }
        FILENAME == ARGV[2] { after[$1] = $2 "\t" $3; afterCount++; next }
        FNR == 1 { begin() }
        /^store flushed$/ { flushed = saves; next }
        /^store saving:/ {
            rest = substr($0, 14)
            while (length(rest) > 1) {
                rest = substr(rest, 2)
                eq = index(rest, "=")
                key = substr(rest, 1, eq - 1)
                rest = substr(rest, eq + 1)
                if (substr(rest, 1, 1) == "\"") {
                    # A text runs to the quote before the next " KEY=", or to the end.
                    at = match(rest, /" [^ =]+=/)
                    if (at == 0) { value = substr(rest, 2, length(rest) - 2); rest = "" }
                    else { value = substr(rest, 2, at - 2); rest = substr(rest, at + 1) }
                    value = "text\t" value
                } else {
                    sp = index(rest, " ")
                    if (sp == 0) { value = rest; rest = "" }
                    else { value = substr(rest, 1, sp - 1); rest = substr(rest, sp) }
                    value = "int\t" value
                }
                if (!(key in state)) count++
                state[key] = value
            }
            saves++
            compare()
        }
        function begin(   k) {
            for (k in start) { state[k] = start[k]; count++ }
            begun = 1
            compare()
        }
        function compare(   k) {
            if (count != afterCount) return
            for (k in after) if (!(k in state) || state[k] != after[k]) return
            found = saves; matched = 1
        }
        END {
            # A session killed before it logged anything.
            if (!begun) begin()
            if (!matched) print "mix " flushed + 0
            else if (found < flushed) print "lost " found + 0 " " flushed + 0
            else print "ok " found + 0 " " flushed + 0
        }' "$work/before" "$work/after" "$work/log"
}

scenes=(play classic mainmenu play-swift)
RANDOM=7
best=none
bones=none
# Kills that found the store past its last flush, and past some save of the
# killed session.
after_flush=0
after_save=0
: >"$work/after"
i=0
for ((i = 1; i <= kills; i++)); do
    scene="${scenes[i % ${#scenes[@]}]}"
    mv "$work/after" "$work/before"
    # Long enough never to end by itself; the kill ends it.
    "$game" --prefs "$store" sim --autoplay --scene "$scene" --seed "$i" --seconds 1000000 \
        --log-saves --log-flushes --analytics "$work/analytics.jsonl" >"$work/log" 2>"$work/err" &
    pid=$!
    # From the first start's store creation to deep into the session.
    sleep "0.$(printf '%03d' $((RANDOM % 400 + 5)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    "$game" --prefs "$store" prefs list >"$work/after" 2>"$work/prefs.err" ||
        fail "the store does not open: $(cat "$work/prefs.err")"
    read -r verdict at flushed_at <<<"$(find_state)"
    case "$verdict" in
        ok) ;;
        mix) fail "the store holds no state the game saved (a mix of two saves, or a value never saved)" ;;
        lost) fail "the store holds the state after save $at, but save $flushed_at was flushed" ;;
        *) fail "the check of the store's state said '$verdict'" ;;
    esac
    ((flushed_at == 0)) || after_flush=$((after_flush + 1))
    ((at == 0)) || after_save=$((after_save + 1))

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

echo "PASS: $kills kills; the store opened every time and always held a state the game saved" \
    "($after_save of them one the killed session saved, $after_flush after a flush);" \
    "best ended at $best, the bones at $bones"
