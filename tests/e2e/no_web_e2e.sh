#!/usr/bin/env bash
# The analytics collector's address is taken or refused the same way with
# libcurl and without it. Without it (a library of that name that is no
# libcurl, found first through LD_LIBRARY_PATH) the game says once that it
# goes on without the web, plays, and keeps its events.
#   tests/e2e/no_web_e2e.sh PILLARS
# Only loopback addresses are ever sent to; the others are refused, or given
# to a game that has no web.
set -euo pipefail

game="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

zlib="$(ldd "$game" | awk '$1 == "libz.so.1" { print $3 }')"
[[ -f "$zlib" ]] || fail "the game links no libz.so.1 to stand in for libcurl"
mkdir -p "$work/no-curl"
ln -s "$zlib" "$work/no-curl/libcurl.so.4"

# $1: the run's name, $2: with or without libcurl, $3: the collector's address.
run() {
    local env=(env -u PILLARS_ANALYTICS_URL -u PILLARS_REMOTE_CONFIG)
    [[ "$2" == without ]] && env+=("LD_LIBRARY_PATH=$work/no-curl")
    local status=0
    "${env[@]}" "$game" sim --autoplay --seconds 5 --prefs "$work/$1.sqlite3" --analytics "$work/$1.jsonl" \
        --analytics-url "$3" >"$work/$1.log" 2>"$work/$1.err" || status=$?
    echo "$status"
}

# address | exit status, with libcurl and without
cases=(
    "https://collector.example.com/ingest|0|without"
    "https://127.0.0.1:9/ingest|0|both"
    "http://127.1:9/ingest|0|both"
    "http://[::1]:9/ingest|0|both"
    "http://collector.example.com/ingest|2|both"
    "http://127.0.0.1@collector.example.com/ingest|2|both"
    "collector.example.com/ingest|2|both"
    "https://bad host/ingest|2|both"
)
n=0
for c in "${cases[@]}"; do
    IFS='|' read -r url want where <<<"$c"
    hows=(without)
    [[ "$where" == both ]] && hows+=(with)
    for how in "${hows[@]}"; do
        n=$((n + 1))
        name="run$n"
        got="$(run "$name" "$how" "$url")"
        [[ "$got" == "$want" ]] ||
            fail "$url $how libcurl: exit $got, wanted $want: $(cat "$work/$name.err")"
        said="$(cat "$work/$name.log" "$work/$name.err" | grep -c 'the game goes on without the web' || true)"
        if [[ "$how" == without ]]; then
            [[ "$said" == 1 ]] || fail "$url without libcurl: said $said times that the web is unavailable"
        else
            [[ "$said" == 0 ]] || fail "$url with libcurl: said the web is unavailable"
        fi
        if [[ "$want" == 0 ]]; then
            [[ -s "$work/$name.jsonl" ]] || fail "$url $how libcurl: no events kept"
        else
            grep -q 'analytics collector' "$work/$name.err" || fail "$url $how libcurl: refused without saying why"
            [[ ! -e "$work/$name.jsonl" ]] || fail "$url $how libcurl: refused, but events were written"
        fi
    done
done
echo "PASS: $n runs: the collector's address is read the same way with libcurl and without"
