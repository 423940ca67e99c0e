#!/usr/bin/env bash
# The game sending analytics to a collector that fails now and then, killed
# at random moments and started again: once a last session has quit
# normally, the collector, keeping each batch id once, holds every event of
# the analytics file exactly once.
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
cleanup() {
    if [[ -n "$collector_pid" ]]; then
        kill "$collector_pid" 2>/dev/null || true
        wait "$collector_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Starts the collector (faults: yes or no) and sets `url`.
start_collector() {
    rm -f "$work/port"
    python3 "$here/collector.py" serve "$work/port" "$work/record" 11 "$1" &
    collector_pid=$!
    for ((t = 0; t < 100; t++)); do
        [[ -s "$work/port" ]] && break
        sleep 0.05
    done
    [[ -s "$work/port" ]] || { echo "FAIL: the collector did not start"; exit 1; }
    url="http://127.0.0.1:$(cat "$work/port")/ingest"
}
stop_collector() {
    kill "$collector_pid"
    wait "$collector_pid" 2>/dev/null || true
    collector_pid=""
}

analytics="$work/analytics.jsonl"
start_collector yes
RANDOM=5
for ((i = 1; i <= kills; i++)); do
    "$game" --prefs "$work/prefs.sqlite3" sim --autoplay --seed "$i" --seconds 1000000 \
        --analytics "$analytics" --analytics-url "$url" >"$work/log" 2>&1 &
    pid=$!
    sleep "0.$(printf '%03d' $((RANDOM % 600 + 20)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
stop_collector

# The last session quits by itself, with a collector that takes everything.
start_collector no
"$game" --prefs "$work/prefs.sqlite3" sim --autoplay --seed 999 --seconds 30 \
    --analytics "$analytics" --analytics-url "$url" >"$work/log" 2>&1 ||
    { echo "FAIL: the last session failed"; cat "$work/log"; exit 1; }
stop_collector

[[ -s "$analytics" ]] || { echo "FAIL: no events were written"; exit 1; }
grep -q '"status": 503' "$work/record" || { echo "FAIL: the collector never failed a request"; exit 1; }
if result="$(python3 "$here/collector.py" check "$work/record" "$analytics.1" "$analytics" 2>&1)"; then
    echo "PASS: $kills kills; $result"
else
    echo "FAIL: $result"
    exit 1
fi
