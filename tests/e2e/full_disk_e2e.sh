#!/usr/bin/env bash
# A store left by a killed game, its write-ahead log full of saves, on a disk
# that fills before the next start (ext4 with 1 KiB blocks, where the log's
# index is mapped over blocks not yet there): `prefs list` and `sim` never
# crash; they say the disk is full and exit with 1, or open the store; and
# once space is free again the store opens with everything it held.
# Then a long session on a disk with only 100 KiB free keeps saving (the
# store's log stays small), and a look at a store on a disk mounted
# read-only works and leaves nothing.
#   tests/e2e/full_disk_e2e.sh PATH/TO/pillars
set -euo pipefail

game="${1:?usage: full_disk_e2e.sh PATH/TO/pillars}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
pid=""
# shellcheck source=small_disk.sh
source "$here/small_disk.sh"
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
    small_disk_cleanup
    rm -rf "$work"
}
trap cleanup EXIT
case_name="start"
fail() {
    echo "FAIL ($case_name): $*"
    cat "$work/err" 2>/dev/null || true
    exit 1
}

disk="$work/disk"
small_disk "$disk" 2048
store="$disk/prefs.sqlite3"

# The killed game's files, kept aside; and what they hold, read on the
# ordinary disk.
"$game" --prefs "$store" sim --autoplay --seconds 1000000 --analytics "$work/analytics.jsonl" \
    >/dev/null 2>&1 &
pid=$!
sleep 1.5
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=""
[[ -s "$store-wal" ]] || fail "the killed game left no write-ahead log to test with"
mkdir "$work/kept" "$work/reference"
cp "$store" "$store-wal" "$store-shm" "$work/kept/"
cp "$work/kept/"* "$work/reference/"
"$game" --prefs "$work/reference/prefs.sqlite3" prefs list >"$work/expected" 2>"$work/err" ||
    fail "the killed game's store does not open on an ordinary disk"

# Each case: whether the index file is left as the kill left it, and the
# KiB left free when the game starts again.
cases=(
    "kept 0" "kept 4" "kept 12" "kept 24"
    "gone 0" "gone 4" "gone 8" "gone 12" "gone 16" "gone 20" "gone 28" "gone 40"
)
opened=0
refused=0
for c in "${cases[@]}"; do
    read -r index free <<<"$c"
    for command in "prefs list" "sim --seconds 1"; do
        case_name="index $index, $free KiB free, $command"
        rm -f "$store" "$store-wal" "$store-shm"
        cp "$work/kept/prefs.sqlite3" "$work/kept/prefs.sqlite3-wal" "$disk/"
        [[ "$index" == gone ]] || cp "$work/kept/prefs.sqlite3-shm" "$disk/"
        fill_disk "$disk" "$free"
        status=0
        # shellcheck disable=SC2086
        "$game" --prefs "$store" $command >"$work/out" 2>"$work/err" || status=$?
        case "$status" in
            0) opened=$((opened + 1)) ;;
            1)
                grep -q "the disk is full" "$work/err" || fail "exit code 1 without saying the disk is full"
                refused=$((refused + 1))
                ;;
            *) fail "exit code $status" ;;
        esac
        free_disk "$disk"
        "$game" --prefs "$store" prefs list >"$work/after" 2>"$work/err" ||
            fail "the store does not open once space is free again"
        if [[ "$command" == "prefs list" ]]; then
            diff -u "$work/expected" "$work/after" >"$work/err" || fail "the store changed"
        fi
    done
done
# A long session on a fresh store with 100 KiB free: every save gets through.
case_name="a long session with 100 KiB free"
rm -f "$store" "$store-wal" "$store-shm"
"$game" --prefs "$store" prefs set Coins int 1 >/dev/null 2>"$work/err" || fail "cannot make the store"
fill_disk "$disk" 100
"$game" --prefs "$store" sim --autoplay --seconds 1200 --seed 5 --log-saves \
    --analytics "$work/analytics.jsonl" >"$work/out" 2>"$work/err" || fail "exit code $?"
saves="$(grep -c '^store saving:' "$work/out" || true)"
((saves >= 50)) || fail "only $saves saves in the session"
if grep -q "progress is not being saved" "$work/out"; then
    fail "saves failed: $(grep -m1 'cannot save' "$work/out")"
fi
free_disk "$disk"

# A look at a store on a disk mounted read-only.
case_name="a look on a read-only disk"
"$game" --prefs "$store" prefs list >"$work/expected" 2>"$work/err" || fail "the store does not open"
ls -A "$disk" >"$work/files-before"
mount -o remount,ro "$disk" || fail "cannot remount the disk read-only"
"$game" --prefs "$store" prefs list >"$work/after" 2>"$work/err" || fail "prefs list: exit code $?"
diff -u "$work/expected" "$work/after" >"$work/err" || fail "prefs list read something else"
"$game" --prefs "$store" prefs get Coins >"$work/after" 2>"$work/err" || fail "prefs get: exit code $?"
mount -o remount,rw "$disk"
ls -A "$disk" | diff -u "$work/files-before" - >"$work/err" || fail "files appeared beside the store"

echo "PASS: ${#cases[@]} cases, $((opened + refused)) starts on a nearly full disk:" \
    "$opened opened, $refused said the disk is full; none crashed, and every store opened once space was free;" \
    "$saves saves with 100 KiB free all got through; a look on a read-only disk worked"
