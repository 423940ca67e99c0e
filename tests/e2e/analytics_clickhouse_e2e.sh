#!/usr/bin/env bash
# The game posting its analytics straight into ClickHouse, sharded over two
# servers, while the test stops a shard for a while, stops the server the
# game posts to (its connections drop), and kills games with SIGKILL in
# the middle of their uploads before starting them again. At the end every
# event line of every installation's queue is in the store exactly once by
# its event_id, on both shards together, and none is missing.
#
#   analytics_clickhouse_e2e.sh PILLARS STACK-SCRIPT [SESSIONS [REPORT-FOLDER]]
#
# SESSIONS defaults to 20. Last, the operator's report is drawn from what
# was stored (scripts/analytics-report, beside STACK-SCRIPT), into
# REPORT-FOLDER when given (kept), else a folder of the test's own.
#
# Exits 77 (skipped) where Debian's ClickHouse is not installed
# (scripts/install-deps analytics).
set -euo pipefail

game="$1"
stack="$2"
sessions="${3:-20}"
report_dir="${4:-}"
installs=6
for tool in /usr/sbin/clickhouse-server curl python3 gnuplot; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/install-deps analytics)"
        exit 77
    fi
done

work="$(mktemp -d)"
stack_dir="$work/stack"
cleanup() {
    jobs -p | xargs -r kill -KILL 2>/dev/null || true
    "$stack" stop --dir "$stack_dir" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for log in "$stack_dir"/server-*/server.err.log; do
        [[ -s "$log" ]] && { echo "--- $log"; tail -n 20 "$log"; }
    done
    exit 1
}
query() { "$stack" query --dir "$stack_dir" "$1"; }

url="$("$stack" start --shards 2 --dir "$stack_dir" | tail -n 1)" || fail "the stack did not start"
[[ "$url" == http://127.0.0.1:* ]] || fail "the stack printed no address: $url"

stop_server() {
    local pid
    pid="$(cat "$stack_dir/server-$1/pid")"
    kill "$pid"
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

# One session of installation $2, numbered $1: killed at a random moment
# (within its uploads) when $3 is "kill", else played to its end.
session() {
    local n=$1 install=$2 how=$3 pid
    "$game" --prefs "$work/prefs-$install.sqlite3" sim --autoplay --seed "$n" --tour 300 \
        --seconds "$([[ "$how" == kill ]] && echo 1000000 || echo 3000)" \
        --analytics "$work/analytics-$install.jsonl" --analytics-url "$url" \
        >"$work/session-$n.log" 2>&1 &
    pid=$!
    if [[ "$how" == kill ]]; then
        sleep "0.$(printf '%03d' $((RANDOM % 700 + 100)))"
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    else
        wait "$pid" || fail "session $n ended with $? (its log: $(tail -n 3 "$work/session-$n.log"))"
    fi
}

RANDOM=11
for ((n = 1; n <= sessions; n++)); do
    # A quarter of the way in, the second shard stops for a while; at three
    # quarters the server the game posts to goes away and comes back.
    ((n == sessions / 4)) && stop_server 2
    ((n == sessions / 2)) && { "$stack" resume --dir "$stack_dir" 2 || fail "shard 2 did not come back"; }
    ((n == 3 * sessions / 4)) && stop_server 1
    ((n == 3 * sessions / 4 + 2)) && { "$stack" resume --dir "$stack_dir" 1 || fail "server 1 did not come back"; }
    if ((n % 2)); then how=kill; else how=end; fi
    session "$n" $(((n - 1) % installs + 1)) "$how"
done
"$stack" resume --dir "$stack_dir" 1 >/dev/null 2>&1 || true
"$stack" resume --dir "$stack_dir" 2 >/dev/null 2>&1 || true

# What the queues hold: every event line of every installation's files (after
# each file's own first line), each with an event_id of its own.
count_written() {
    python3 - "$work" "$installs" >"$work/written" <<'EOF' || fail "a queued line is not an event with an event_id"
import json, sys, pathlib
work, installs = pathlib.Path(sys.argv[1]), int(sys.argv[2])
for i in range(1, installs + 1):
    for name in (f"analytics-{i}.jsonl.1", f"analytics-{i}.jsonl"):
        path = work / name
        if not path.exists():
            continue
        for n, line in enumerate(path.read_bytes().split(b"\n")):
            if not line:
                continue
            event = json.loads(line)
            if n == 0 and isinstance(event, dict) and "pillars_analytics_queue" in event:
                continue  # the file's own first line, which is never sent
            if not isinstance(event, dict) or "event_id" not in event:
                sys.exit(f"{name}:{n + 1}: no event_id: {line[:120]!r}")
            print(event["event_id"])
EOF
    sort "$work/written" >"$work/written.sorted"
    written=$(wc -l <"$work/written.sorted")
}

# Each installation starts once more, briefly, until the store holds every
# queued event: a start sends what earlier sessions left (and queues an
# event or two of its own, sent before it quits).
stored=0
for ((round = 1; round <= 30; round++)); do
    for ((i = 1; i <= installs; i++)); do
        "$game" --prefs "$work/prefs-$i.sqlite3" sim --frames 1 \
            --analytics "$work/analytics-$i.jsonl" --analytics-url "$url" >/dev/null 2>&1 ||
            fail "the last start of installation $i failed"
    done
    sleep 1
    count_written
    stored="$(query 'SELECT uniqExact(event_id) FROM pillars.events FINAL')"
    ((stored >= written)) && break
done
((written > 100)) || fail "only $written events were queued; the sessions did not play"
written_unique=$(sort -u "$work/written.sorted" | wc -l)
((written == written_unique)) || fail "$((written - written_unique)) event ids repeat in the queues"

query 'SELECT event_id, user_id FROM pillars.events FINAL FORMAT TSV' | cut -f 1 | sort >"$work/stored.sorted"
read -r rows unique <<<"$(query 'SELECT count(), uniqExact(event_id) FROM pillars.events FINAL')"
raw="$(query 'SELECT count() FROM pillars.events')"
lost=$(comm -23 "$work/written.sorted" "$work/stored.sorted" | wc -l)
extra=$(comm -13 "$work/written.sorted" "$work/stored.sorted" | wc -l)
shard2="$(query "SELECT count() FROM remote('127.0.0.1:$(cat "$stack_dir/server-2/tcp_port")', pillars, events_local) FINAL")"
echo "events written $written, stored $rows ($raw rows before merging), unique $unique, lost $lost, doubled $((rows - unique)), not queued $extra; shard 2 holds $shard2"
((lost == 0)) || fail "$lost queued events never reached the store: $(comm -23 "$work/written.sorted" "$work/stored.sorted" | head -n 3 | tr '\n' ' ')"
((extra == 0)) || fail "$extra stored events were never queued"
((rows == unique && unique == written)) || fail "the store holds $rows rows for $unique ids of $written events"
# The second shard holds exactly the players its key gives it (which of
# six random installations that is, is chance: all may fall on one shard).
meant2="$(query 'SELECT countIf(cityHash64(user_id) % 2 = 1) FROM pillars.events FINAL')"
((shard2 == meant2)) || fail "shard 2 holds $shard2 events where its players have $meant2"
echo "every queued event is stored exactly once, each on its player's shard"

# The operator's page from the same store: every question answered, each
# with a plot where it has rows.
report="$(dirname "$stack")/analytics-report"
out="${report_dir:-$work/report}"
"$report" --dir "$stack_dir" --out "$out" >"$work/report.log" 2>&1 || fail "the report failed: $(cat "$work/report.log")"
questions=$(grep -c '^-- name: ' "$(dirname "$stack")/../deploy/analytics/queries.sql")
drawn=$(grep -c '<img src=' "$out/index.html")
for name in daily best_scores screens sessions_per_player; do
    [[ -s "$out/$name.png" ]] || fail "the report has no plot of $name"
done
((drawn >= 4 && drawn <= questions)) || fail "the report drew $drawn plots for $questions questions"
echo "the report answers $questions questions with $drawn plots"
