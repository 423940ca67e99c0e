#!/usr/bin/env bash
# What the main menu sounds like, recorded through SDL's disk audio driver
# from the game in a real window on a virtual display: its music plays from
# the start; the sound button silences it and every click after it; a
# switch stored off is silent from the first frame; in the store, where the
# music stops, each button press is a short click; back from the store,
# the music plays again.
#   tests/e2e/sound_e2e.sh PATH/TO/pillars
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

game="${1:?usage: sound_e2e.sh PATH/TO/pillars}"
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
start_display 241 290

leave="4.0 click Exitbtn
4.1 click yesbuttonclick"

# The store opens under a test interstitial: a tap on its Close (top right)
# takes it away, so that the back key can ask whether to leave.
#
# One case: its name, the sound switch stored before the start (- for
# none), what the recording must show, and the input script.
run_case() {
    local name="$1" stored="$2" expect="$3" script="$4" status format rate channels
    rm -f "$work/prefs.sqlite3" "$work/sound.raw"
    if [[ "$stored" != - ]]; then
        "$game" --prefs "$work/prefs.sqlite3" prefs set sound int "$stored" >/dev/null ||
            fail "$name: the sound switch could not be stored"
    fi
    printf '%s\n' "$script" >"$work/script.txt"
    status=0
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" SDL_AUDIODRIVER=disk \
        SDL_DISKAUDIOFILE="$work/sound.raw" timeout -k 5 30 \
        "$game" --prefs "$work/prefs.sqlite3" --seed 2 --input "$work/script.txt" play \
        >"$work/game.log" 2>&1 || status=$?
    [[ $status == 0 ]] || fail "$name: the game ended with $status"
    grep -q "Writing to file \[$work/sound.raw\]" "$work/game.log" ||
        fail "$name: the disk audio driver was not opened"
    # The format the card was opened with, as the game logs it; without the
    # line, what the game asks for.
    rate=48000
    channels=2
    if format="$(grep -m1 -oE '^sound: disk at [0-9]+ Hz, [0-9]+ channels' "$work/game.log")"; then
        read -r rate channels < <(sed -E 's/^sound: disk at ([0-9]+) Hz, ([0-9]+) channels$/\1 \2/' <<<"$format")
    fi
    python3 - "$work/sound.raw" "$rate" "$channels" "$expect" <<'PY' || fail "$name: the recording does not show $expect"
import array, math, sys
path, rate, channels, expect = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
samples = array.array("f")
with open(path, "rb") as f:
    samples.frombytes(f.read())
frames = len(samples) // channels
seconds = frames / rate
# Blocks of 10 ms: the peak of each, over the first channel.
block = rate // 100
peaks = [max(abs(samples[(i + k) * channels]) for k in range(block)) for i in range(0, frames - block + 1, block)]
sounding = [p > 0.003 for p in peaks]
print(f"{seconds:.2f} s at {rate} Hz; loudest {max(peaks, default=0):.3f}; "
      f"{sum(sounding)} of {len(peaks)} blocks sounding")
assert seconds > 2.5, "too short a recording to tell"
def share(part):
    return sum(part) / max(1, len(part))
# The card opens after the first picture, and its sounds are made beside
# the frames: the recording may begin with a moment of silence.
start = next((i for i, s in enumerate(sounding) if s), len(sounding))
print(f"the first sound {start / 100:.2f} s in")
if expect != "silence":
    assert start < 100, "nothing heard in the first second"
if expect == "music":
    # From the start to the exit question (about 4 s in): it sounds almost
    # throughout. Not all of it: on a loaded machine, or in a sanitizer build,
    # the card may run dry for a few blocks; a menu without music sounds in
    # none but its clicks.
    assert share(sounding[start:250]) > 0.8, "silent stretches under the menu"
elif expect == "music-then-silence":
    assert share(sounding[start:start + 30]) > 0.9, "no music before the switch"
    # The last 1.5 s come well after the switch (pressed 3 s before the end):
    # nothing, not even the exit's two clicks.
    assert max(peaks[-150:]) < 1e-4, "sound after the switch went off"
elif expect == "music-back":
    # Music, the store's quiet, then the music again once back in the menu.
    assert share(sounding[start:start + 30]) > 0.9, "no music before the store"
    quiet = next((i for i in range(start + 30, len(peaks)) if max(peaks[i:i + 20], default=1) < 1e-4), None)
    assert quiet is not None, "the music did not stop in the store"
    back = next((i for i in range(quiet, len(peaks)) if all(sounding[i:i + 100])), None)
    print(f"quiet from {quiet / 100:.2f} s, music again from {back / 100 if back else -1:.2f} s")
    assert back is not None, "the music did not come back after the store"
elif expect == "silence":
    assert max(peaks) < 1e-4, "sound with the switch stored off"
elif expect == "clicks":
    # The music plays until the store opens, then stops; the store's
    # presses are each a short burst alone in the quiet.
    first_quiet = next(i for i in range(start, len(peaks)) if max(peaks[i:i + 30], default=1) < 1e-4)
    after = sounding[first_quiet:]
    bursts, run = [], 0
    for s in after + [False]:
        if s:
            run += 1
        elif run:
            bursts.append(run)
            run = 0
    print(f"music until {first_quiet / 100:.2f} s; then bursts of {bursts} blocks")
    assert share(sounding[start:first_quiet]) > 0.9, "no music before the store"
    assert len(bursts) >= 3, "fewer clicks than presses in the store"
    assert max(bursts) <= 8, "a click longer than 80 ms"
else:
    raise SystemExit("unknown expectation " + expect)
PY
    echo "$name: ok"
}

run_case "music" - music "$leave"
run_case "switched off in the menu" - music-then-silence "1.0 click soundbutton
$leave"
run_case "stored off" 0 silence "$leave"
run_case "back from the store" - music-back "1.0 click Storebtn
1.6 tap 0.9 0.955
2.0 click Storeback
$leave"
run_case "clicks in the store" - clicks "1.0 click Storebtn
1.6 tap 0.9 0.955
2.0 click purchasecoins(10)
2.6 click purchasecoins(10)
3.2 click purchasecoins(30)
4.0 back
4.1 click yesbuttonclick"
echo "PASS: the menu's music and clicks, and the sound switch over both"
