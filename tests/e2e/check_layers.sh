#!/usr/bin/env bash
# scripts/check-layers passes on the tree as it is, and on a copy of it with
# wrong-way includes fails, naming each file and line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$root/scripts/check-layers" >/dev/null

cp -r "$root/src" "$root/docs" "$work/"
# A core file reaching into the game, an engine file into the game and SDL,
# and a game file into a layer above it.
sed -i '1i #include "prefs/Prefs.h"' "$work/src/core/Log.cpp"
sed -i '2i #include "run/NEWSTICK.h"\n#include <SDL.h>' "$work/src/engine/Engine.h"
sed -i '1i #include "scenes/BuildList.h"' "$work/src/run/NEWSTICK.cpp"
if "$root/scripts/check-layers" --root "$work" 2>"$work/out"; then
    echo "check-layers passed a tree with wrong-way includes" >&2
    exit 1
fi
cat "$work/out"
for want in 'src/core/Log.cpp:1: core may not include "prefs/Prefs.h"' \
    'src/engine/Engine.h:2: engine may not include "run/NEWSTICK.h"' \
    'src/engine/Engine.h:3: <SDL.h> belongs to layer sdl alone' \
    'src/run/NEWSTICK.cpp:1: game may not include "scenes/BuildList.h"' \
    'check-layers: 4 fault(s)'; do
    grep -qF "$want" "$work/out" || {
        echo "missing from its report: $want" >&2
        exit 1
    }
done
echo "check-layers: each wrong-way include reported with its file and line"
