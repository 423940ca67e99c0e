#!/usr/bin/env bash
# The game sending analytics to a collector that comes and goes (stopped and
# started again on its port), answers 503, 429, 404 for a while, 413 to a
# large batch, and 200 with a long body now and then, while the game itself
# is killed at random moments and its analytics file rotates every 80 KiB.
# Once a last session has quit normally, a collector that keeps each
# event_id once holds every event the game wrote, once (but those the game
# itself reported lost to a rotation, should the collector have been away
# that long), and no batch started inside a line.
#
#   collector_e2e.sh PILLARS [KILLS]      (default 30 kills)
set -euo pipefail

game="$1"
kills="${2:-30}"
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIPPED: python3 is not installed"
    exit 77
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
collector_pid=""
flapper_pid=""
cleanup() {
    touch "$work/stop"
    if [[ -n "$flapper_pid" ]]; then
        wait "$flapper_pid" 2>/dev/null || true
    fi
    if [[ -n "$collector_pid" ]]; then
        kill "$collector_pid" 2>/dev/null || true
        wait "$collector_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

port="$(python3 "$here/collector.py" port)"
url="http://127.0.0.1:$port/ingest"
# Starts the collector on the port, once it can be reached.
start_collector() {
    python3 "$here/collector.py" serve "$port" "$work/record" "$1" "$work/mode" &
    collector_pid=$!
    for ((t = 0; t < 100; t++)); do
        python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null &&
            return 0
        sleep 0.05
    done
    echo "FAIL: the collector did not start"
    exit 1
}
stop_collector() {
    kill "$collector_pid" 2>/dev/null || true
    wait "$collector_pid" 2>/dev/null || true
    collector_pid=""
}

# Up for a while (faulty, its first answer a 503, a 429 or a long 200 in
# turn, or answering 404 to everything every fourth time),
# then down for a while, until told to stop.
flap() {
    RANDOM=17
    local round=0
    # Down at first, so that the first sessions leave more than a batch the
    # collector takes.
    sleep 1
    while [[ ! -e "$work/stop" ]]; do
        round=$((round + 1))
        local modes=(faults:503 404 faults:429 faults:long)
        echo "${modes[$(((round - 1) % 4))]}" >"$work/mode"
        start_collector "$round"
        sleep "0.$(printf '%03d' $((RANDOM % 800 + 200)))"
        stop_collector
        sleep "0.$(printf '%03d' $((RANDOM % 500 + 50)))"
    done
}

analytics="$work/analytics.jsonl"
# In a subshell of its own, which becomes the game (so that a kill reaches it).
run_game() {
    exec "$game" --prefs "$work/prefs.sqlite3" sim --autoplay --seed "$1" --seconds "$2" \
        --analytics "$analytics" --analytics-max-bytes 81920 --analytics-url "$url" >>"$work/log" 2>&1
}
flap &
flapper_pid=$!
# The events on disk now, and the current file's generation.
lines_on_disk() { { cat "$analytics.1" "$analytics" 2>/dev/null || true; } | wc -l; }
generation_now() { { head -n 1 "$analytics" 2>/dev/null || true; } | tr -cd '0-9'; }
RANDOM=5
for ((i = 1; i <= kills; i++)); do
    # Each session is killed once it has written a drawn number of events
    # (or the file rotated, or 4 s passed), so that the trial writes as much
    # on a slow machine (a sanitizer build) as on a fast one.
    want=$((RANDOM % 50 + 15))
    before="$(lines_on_disk)"
    was="$(generation_now)"
    run_game "$i" 1000000 &
    pid=$!
    for ((t = 0; t < 400; t++)); do
        sleep 0.01
        now="$(lines_on_disk)"
        if ((now >= before + want)) || [[ "$(generation_now)" != "$was" ]]; then
            break
        fi
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
touch "$work/stop"
wait "$flapper_pid" 2>/dev/null || true
flapper_pid=""

# The last session quits by itself, with a collector that stays up (and
# still refuses a large batch).
echo ok >"$work/mode"
start_collector 999
(run_game 999 30) || { echo "FAIL: the last session failed"; tail -n 20 "$work/log"; exit 1; }
stop_collector

[[ -s "$analytics" ]] || { echo "FAIL: no events were written"; exit 1; }
generation="$(head -n 1 "$analytics" | sed -n 's/^{"pillars_analytics_queue":1,"generation":\([0-9]*\)}$/\1/p')"
[[ -e "$analytics.1" && "${generation:-0}" -ge 3 ]] ||
    { echo "FAIL: the analytics file rotated fewer than twice"; exit 1; }
grep -q '"status": 200, "answer_bytes": 65536' "$work/record" ||
    { echo "FAIL: the collector never answered 200 with a long body"; exit 1; }
for status in 200 404 413 429 503; do
    grep -q "\"status\": $status" "$work/record" ||
        { echo "FAIL: the collector never answered $status"; exit 1; }
done
# What the sessions logged as lost to a rotation (a report can itself be
# lost with a later rotation; its log line stays).
logged_lost="$({ grep -a -o '^analytics: [0-9]* events that the collector had not taken' "$work/log" ||
    true; } | awk '{ sum += $2 } END { print sum + 0 }')"
if result="$(python3 "$here/collector.py" check "$work/record" "$logged_lost" "$analytics.1" "$analytics" 2>&1)"; then
    echo "PASS: $kills kills, $((generation - 1)) rotations; $result"
else
    echo "FAIL: $result"
    exit 1
fi
