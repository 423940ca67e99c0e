#!/usr/bin/env bash
# `cmake --install` into a temporary prefix puts every file of a desktop game
# in place, each of them valid, and the installed program, moved elsewhere
# and started from another folder, still finds its shipped files beside it.
# An install that lacks a file the build makes, or finds it older than the
# program, stops before it puts anything in place.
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

# --- never half an install ------------------------------------------------------
# The manual page missing, or older than the program: the install refuses
# and the prefix stays empty. The page is put back as it was, date and all.
made="$build/packaging/pillars.6.gz"
[[ -f "$made" ]] || fail "the build made no manual page ($made)"
cp -p "$made" "$work/page.keep"
restore() { cp -p "$work/page.keep" "$made"; }
trap 'restore; rm -rf "$work"' EXIT
for case in missing:"rm $made" older:"touch -d @1 $made"; do
    name="${case%%:*}"
    ${case#*:}
    if cmake --install "$build" --prefix "$work/half-$name" >"$work/half.log" 2>&1; then
        restore
        fail "the install went on with the manual page $name"
    fi
    restore
    grep -qF "nothing was installed" "$work/half.log" || fail "the refused install ($name) did not say why: $(cat "$work/half.log")"
    if [[ -e "$work/half-$name" ]] && [[ -n "$(find "$work/half-$name" -type f)" ]]; then
        fail "the refused install ($name) left files: $(find "$work/half-$name" -type f)"
    fi
done

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install failed"
}

# --- every file in its place ------------------------------------------------
metainfo="$(cd "$prefix" && find share/metainfo -name '*.metainfo.xml')"
[[ "$(wc -l <<<"$metainfo")" == 1 && -n "$metainfo" ]] || fail "not one metainfo file: $metainfo"
files=(
    bin/pillars
    share/applications/pillars.desktop
    "$metainfo"
    share/man/man6/pillars.6.gz
    share/pillars/remote-config.json
)
sizes=(16 22 24 32 48 64 128 256 512)
for size in "${sizes[@]}"; do
    files+=("share/icons/hicolor/${size}x${size}/apps/pillars.png")
done
for f in "${files[@]}"; do
    [[ -f "$prefix/$f" ]] || fail "$f is not installed"
done
[[ -x "$prefix/bin/pillars" ]] || fail "bin/pillars is not executable"
cmp -s "$source/config/remote-config.json" "$prefix/share/pillars/remote-config.json" ||
    fail "the installed remote configuration is not the game's own"

# --- the icons: PNGs of their size, with clear corners and a painted middle --
python3 - "$prefix/share/icons/hicolor" "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)" "${sizes[@]}" <<'PY' || fail "an icon is not the game's picture"
import sys
sys.path.insert(0, sys.argv[2])
from read_png import read_png
for size in map(int, sys.argv[3:]):
    path = f"{sys.argv[1]}/{size}x{size}/apps/pillars.png"
    w, h, rows = read_png(path)
    assert (w, h) == (size, size), f"{path}: {w}x{h}"
    assert rows[0][3] == 0 and rows[h - 1][4 * (w - 1) + 3] == 0, path + ": corners not clear"
    middle = rows[h // 2][4 * (w // 2):4 * (w // 2) + 4]
    assert middle[3] == 255, path + ": nothing in the middle"
    step = max(1, size // 64)
    colours = {tuple(r[4 * x:4 * x + 3]) for r in rows[::step] for x in range(0, w, step)}
    assert len(colours) > min(50, size), f"{path}: {len(colours)} colours: flat"
print("icons: " + ", ".join(sys.argv[3:]) + " px, painted")
PY

# --- the manual page: the program's own help, as valid roff ------------------
page="$work/pillars.6"
gzip -dc "$prefix/share/man/man6/pillars.6.gz" >"$page"
head -n 1 "$page" | grep -qE '^\.TH PILLARS 6 "[0-9]{4}-[0-9]{2}-[0-9]{2}" ' ||
    fail "the manual page has no .TH PILLARS 6 heading with a date: $(head -n 1 "$page")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS CONTROLS ENVIRONMENT FILES "EXIT STATUS" "SEE ALSO"; do
    grep -qx "\.SH $section" "$page" || fail "the manual page has no $section section"
done
# Each section in its place, the commands' subsections under COMMANDS.
order="$(grep -E '^\.(SH|SS)' "$page" | sed 's/^\.SS .*/SS/' | uniq | tr '\n' '|')"
[[ "$order" == ".SH NAME|.SH SYNOPSIS|.SH DESCRIPTION|.SH OPTIONS|.SH COMMANDS|SS|.SH CONTROLS|.SH ENVIRONMENT|.SH FILES|.SH EXIT STATUS|.SH SEE ALSO|" ]] ||
    fail "the manual page's sections are out of order: $order"
# What the sections name, each a tag of its own, its words apart from it.
for tag in 'PILLARS_SCREENSHOT_DIR' 'PILLARS_FONT' 'PILLARS_PREFS' 'PILLARS_REMOTE_CONFIG' 'F12' \
    'Escape, Backspace; pad b, back' '128+N' '\-\-skill P Needs: \-\-autoplay' \
    '\-\-pause\-injector P Needs: \-\-autoplay' 'xdg\-open(1)'; do
    grep -qxF "\fB$tag\fR" "$page" || fail "the manual page has no entry of its own for '$tag'"
done
for event in 'key NAME' 'key\-down NAME' 'pad BUTTON' 'pad\-up BUTTON'; do
    grep -qF "$event" "$page" || fail "the manual page's input events leave out '$event'"
done
! grep -n '`' "$page" || fail "the manual page shows backquotes (above)"
grep -qF '\fBsim \-\-autoplay \-\-seconds 60\fR' "$page" ||
    fail "the manual page does not set the help's quoted words in bold"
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
    appstreamcli validate --pedantic --no-net "$prefix/$metainfo" || fail "appstreamcli validate"
    echo "metainfo: valid for appstreamcli"
else
    echo "SKIPPED: appstreamcli is not installed (scripts/install-deps lint installs it)"
fi
if command -v appstream-util >/dev/null 2>&1; then
    appstream-util validate --nonet "$prefix/$metainfo" || fail "appstream-util validate"
    echo "metainfo: valid for appstream-util"
else
    echo "SKIPPED: appstream-util is not installed (scripts/install-deps lint installs it)"
fi
# The metainfo's releases are the changelog's entries, newest first.
python3 - "$prefix/$metainfo" "$source/packaging/changelog" <<'PY' || fail "the metainfo's releases are not the changelog's"
import re, sys, email.utils, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
got = [(r.get("version"), r.get("date")) for r in root.iter("release")]
text = open(sys.argv[2]).read()
versions = re.findall(r"^pillars \(([^)]+)\)", text, re.M)
dates = [email.utils.parsedate_to_datetime(d).strftime("%Y-%m-%d") for d in re.findall(r"^ -- .*?>  (.*)$", text, re.M)]
want = list(zip(versions, dates))
assert want and got == want, f"metainfo {got}, changelog {want}"
assert root.findtext("project_license") == "MIT", root.findtext("project_license")
assert root.find("content_rating").findall("content_attribute"), "an empty content rating"
PY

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
