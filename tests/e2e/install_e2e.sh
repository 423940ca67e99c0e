#!/usr/bin/env bash
# `cmake --install` into a temporary prefix puts every file of a desktop game
# in place, each of them valid, and the installed program, moved elsewhere
# and started from another folder, still finds its shipped files beside it.
#   tests/e2e/install_e2e.sh BUILD_DIR SOURCE_DIR
# A validator that is not installed is skipped with a note (scripts/install-deps
# lint installs both); everything else is checked.
set -euo pipefail

build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install failed"
}

# --- every file in its place ------------------------------------------------
files=(
    bin/pillars
    share/applications/pillars.desktop
    share/metainfo/pillars.metainfo.xml
    share/man/man6/pillars.6.gz
    share/pillars/remote-config.json
)
for size in 64 128 256 512; do
    files+=("share/icons/hicolor/${size}x${size}/apps/pillars.png")
done
for f in "${files[@]}"; do
    [[ -f "$prefix/$f" ]] || fail "$f is not installed"
done
[[ -x "$prefix/bin/pillars" ]] || fail "bin/pillars is not executable"
cmp -s "$source/config/remote-config.json" "$prefix/share/pillars/remote-config.json" ||
    fail "the installed remote configuration is not the game's own"

# --- the icons: PNGs of their size, with clear corners and a painted middle --
python3 - "$prefix/share/icons/hicolor" "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)" <<'PY' || fail "an icon is not the game's picture"
import sys
sys.path.insert(0, sys.argv[2])
from read_png import read_png
for size in (64, 128, 256, 512):
    path = f"{sys.argv[1]}/{size}x{size}/apps/pillars.png"
    w, h, rows = read_png(path)
    assert (w, h) == (size, size), f"{path}: {w}x{h}"
    assert rows[0][3] == 0 and rows[h - 1][4 * (w - 1) + 3] == 0, path + ": corners not clear"
    middle = rows[h // 2][4 * (w // 2):4 * (w // 2) + 4]
    assert middle[3] == 255, path + ": nothing in the middle"
    colours = {tuple(r[4 * x:4 * x + 3]) for r in rows[::4] for x in range(0, w, 4)}
    assert len(colours) > 50, f"{path}: {len(colours)} colours: flat"
print("icons: 64, 128, 256 and 512 px, painted")
PY

# --- the manual page: the program's own help, as valid roff ------------------
page="$work/pillars.6"
gzip -dc "$prefix/share/man/man6/pillars.6.gz" >"$page"
head -n 1 "$page" | grep -q '^\.TH PILLARS 6 ' || fail "the manual page has no .TH PILLARS 6 heading"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS; do
    grep -qx "\.SH $section" "$page" || fail "the manual page has no $section section"
done
# Every command's options are there, taken from its --help.
for words in "pillars sim" "pillars prefs" "pillars prefs move\\-aside"; do
    grep -qxF ".SS \"$words\"" "$page" || fail "the manual page has no section on $words"
done
"$prefix/bin/pillars" sim --help | grep -oE -- '--[a-z-]+' | sort -u | while read -r option; do
    grep -qF -- "${option//-/\\-}" "$page" || fail "the manual page leaves out sim's $option"
done
if command -v man >/dev/null 2>&1; then
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)"
    [[ -z "$warnings" ]] || fail "man finds faults in the page: $warnings"
else
    echo "SKIPPED: man is not installed; the page's roff is not checked"
fi

# --- the validators -----------------------------------------------------------
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$prefix/share/applications/pillars.desktop" || fail "desktop-file-validate"
    echo "desktop entry: valid"
else
    echo "SKIPPED: desktop-file-validate is not installed (scripts/install-deps lint installs it)"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$prefix/share/metainfo/pillars.metainfo.xml" || fail "appstreamcli validate"
    echo "metainfo: valid"
else
    echo "SKIPPED: appstreamcli is not installed (scripts/install-deps lint installs it)"
fi

# --- moved elsewhere, started from another folder ------------------------------
# A folder name with a blank in it, as a player's own may have.
moved="$work/other place/games"
mkdir -p "$work/other place" "$work/cwd"
mv "$prefix" "$moved"
# $1: the session's name, $2: the program to start.
run_sim() {
    (cd "$work/cwd" && env -u PILLARS_REMOTE_CONFIG "$2" sim --autoplay --seconds 60 \
        --prefs "$work/$1.sqlite3" --analytics "$work/$1.jsonl" >"$work/$1.log" 2>"$work/$1.err")
}
# Started by its path, and through a link elsewhere (as from a PATH folder).
ln -s "$moved/bin/pillars" "$work/cwd/pillars-link"
for how in moved:"$moved/bin/pillars" linked:"$work/cwd/pillars-link"; do
    name="${how%%:*}"
    run_sim "$name" "${how#*:}" || fail "the $name program's sim failed: $(cat "$work/$name.err")"
    grep -qx 'Fetch completed successfully!' "$work/$name.log" ||
        fail "the $name program did not read its shipped remote configuration: $(cat "$work/$name.log")"
done

# The document it read is the one beside it: without it, the fetch fails.
rm "$moved/share/pillars/remote-config.json"
run_sim without "$moved/bin/pillars" || fail "the sim without a shipped document failed: $(cat "$work/without.err")"
if grep -qx 'Fetch completed successfully!' "$work/without.log"; then
    fail "the moved program read a remote configuration from somewhere other than beside it"
fi
echo "PASS: installed, valid, and the moved program finds its files beside it"
