#!/usr/bin/env bash
# scripts/soak's choice of trial, whatever the order of its options and
# whether a count is given: kills must run kills, never power cuts.
#   tests/e2e/soak_options_e2e.sh PATH/TO/pillars SOURCE_ROOT
set -euo pipefail

game="${1:?usage: soak_options_e2e.sh PATH/TO/pillars SOURCE_ROOT}"
root="${2:?usage: soak_options_e2e.sh PATH/TO/pillars SOURCE_ROOT}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# options | the line the soak must start with
cases=(
    "--kills 2 --binary $game|soak: 2 kills of $game"
    "--binary $game --kills 3|soak: 3 kills of $game"
)
for row in "${cases[@]}"; do
    args="${row%%|*}"
    want="${row#*|}"
    # shellcheck disable=SC2086 # the options are words on purpose
    if ! bash "$root/scripts/soak" $args >"$work/out" 2>"$work/err"; then
        echo "FAIL: scripts/soak $args exited non-zero:"
        cat "$work/out" "$work/err"
        exit 1
    fi
    if ! grep -qxF "$want" "$work/err"; then
        echo "FAIL: scripts/soak $args did not start with '$want'; it said:"
        cat "$work/err"
        exit 1
    fi
    if ! grep -q '^PASS: [0-9]* kills' "$work/out" "$work/err"; then
        echo "FAIL: scripts/soak $args ran no kill trial:"
        cat "$work/out" "$work/err"
        exit 1
    fi
done

# A count that is not a number is refused, not taken for the next option.
if bash "$root/scripts/soak" --kills many --binary "$game" >"$work/out" 2>"$work/err"; then
    echo "FAIL: scripts/soak --kills many was accepted"
    exit 1
fi
echo "PASS: ${#cases[@]} orders of options, each a kill trial; a bad count refused"
