#!/usr/bin/env bash
# The simulator told to end from outside (TERM, INT, HUP) in the middle of a
# long session, and piped into a reader that leaves after one line: each
# time the store holds the session's best score and the summary is written.
#   tests/e2e/signals_e2e.sh PATH/TO/pillars
set -euo pipefail

game="${1:?usage: signals_e2e.sh PATH/TO/pillars}"
work="$(mktemp -d)"
pid=""
case_name="start"
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($case_name): $*"
    echo "--- the session's last lines ---"
    tail -n 5 "$work/log" 2>/dev/null || true
    echo "--- its standard error ---"
    cat "$work/err" 2>/dev/null || true
    exit 1
}

# Runs the game with HUP and PIPE at their defaults, whatever this script
# was started with (the game keeps a hang-up ignored under nohup, on
# purpose). INT stays as a background job of a script gets it: ignored.
# It takes the place of the shell it runs in, so that a background job's
# pid is the game's: only in a background job or a pipe.
with_defaults() {
    exec python3 -c 'import os, signal, sys
signal.signal(signal.SIGHUP, signal.SIG_DFL)
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$@"
}

# The summary's figure $1, from the last line of standard error.
figure() {
    local summary
    summary="$(tail -n 1 "$work/err")"
    [[ "$summary" =~ (^| )$1=([^ ]*) ]] || fail "no $1 in the summary line: '$summary'"
    echo "${BASH_REMATCH[2]}"
}

stored() { "$game" --prefs "$1" prefs get "$2" 2>&1 || fail "the store does not give $2"; }

for sig in TERM INT HUP; do
    case_name="SIG$sig"
    store="$work/$sig.sqlite3"
    # Long enough never to end by itself; the signal ends it.
    with_defaults "$game" --prefs "$store" sim --autoplay --seconds 1000000 --log-saves \
        >"$work/log" 2>"$work/err" &
    pid=$!
    # Running, and past its first lost run: the best score has been saved once.
    for _ in $(seq 600); do
        grep -q '^store saving: .*best=' "$work/log" 2>/dev/null && break
        kill -0 "$pid" 2>/dev/null || fail "the session ended before the signal"
        sleep 0.1
    done
    grep -q '^store saving: .*best=' "$work/log" || fail "no best score saved within a minute"
    kill -s "$sig" "$pid"
    status=0
    wait "$pid" || status=$?
    pid=""
    expected=$((128 + $(kill -l "$sig")))
    [[ $status == "$expected" ]] || fail "exit status $status, not $expected"
    grep -qx "SIG$sig: saving and quitting" "$work/log" || fail "no line of the signal in the log"
    frames="$(figure frames)"
    ((frames < 60000000)) || fail "the session ran to its end ($frames frames)"
    best="$(figure best)"
    [[ "$best" =~ ^[0-9]+$ ]] || fail "the summary gives no best score: '$best'"
    [[ "$(stored "$store" best)" == "$best" ]] || fail "the store's best is not the summary's $best"
    echo "SIG$sig: exit $status after $frames frames; best $best saved"
done

# A reader that closes after the first line, well before the session has
# written more than a pipe holds (about 110 KB of log in all): the game goes
# on to its end and saves.
case_name="a reader leaving early"
store="$work/pipe.sqlite3"
set +e +o pipefail
with_defaults "$game" --prefs "$store" sim --autoplay --seconds 20000 --log-saves 2>"$work/err" |
    head -n 1 >"$work/log"
statuses=("${PIPESTATUS[@]}")
set -e -o pipefail
[[ ${statuses[0]} == 0 ]] || fail "the session ended with ${statuses[0]}"
[[ -s "$work/log" ]] || fail "the reader got nothing"
[[ "$(figure frames)" == 1200000 ]] || fail "the session stopped early"
best="$(figure best)"
[[ "$(stored "$store" best)" == "$best" ]] || fail "the store's best is not the summary's $best"
echo "a reader leaving early: the session ran its 1200000 frames and saved best $best"

echo "PASS: TERM, INT and HUP save and quit with 128 + the signal; a closed pipe ends only the log"
