#!/usr/bin/env bash
# `pillars --version`, wherever on the command line: the name and the
# project's version, and the tree's `git describe` when it was built from a
# checkout; exit 0, nothing opened.
#   tests/e2e/version_e2e.sh PATH/TO/pillars SOURCE_DIR
set -euo pipefail

game="${1:?usage: version_e2e.sh PATH/TO/pillars SOURCE_DIR}"
source_dir="${2:?usage: version_e2e.sh PATH/TO/pillars SOURCE_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

version="$(sed -nE 's/^project\(pillars VERSION ([0-9.]+) .*/\1/p' "$source_dir/CMakeLists.txt")"
[[ -n "$version" ]] || fail "no version in CMakeLists.txt"
head=""
if git -C "$source_dir" rev-parse --short HEAD >/dev/null 2>&1; then
    head="$(git -C "$source_dir" rev-parse --short=7 HEAD)"
fi

for args in "--version" "--prefs $work/prefs.sqlite3 --version" "play --version"; do
    status=0
    # shellcheck disable=SC2086
    out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$game" $args 2>"$work/err")" || status=$?
    [[ $status == 0 ]] || fail "'$args': exit $status: $(cat "$work/err")"
    [[ ! -s "$work/err" ]] || fail "'$args': wrote to standard error: $(cat "$work/err")"
    [[ $(wc -l <<<"$out") == 1 ]] || fail "'$args': not one line: $out"
    if [[ -n "$head" ]]; then
        # Built from this checkout: its describe names a commit of it.
        [[ "$out" =~ ^pillars\ ${version//./\\.}\ \(git\ ([A-Za-z0-9._+-]+)\)$ ]] ||
            fail "'$args': '$out' is not 'pillars $version (git DESCRIBE)'"
        described="${BASH_REMATCH[1]}"
        commit="$(sed -E 's/-dirty$//; s/.*-g([0-9a-f]+)$/\1/' <<<"$described")"
        git -C "$source_dir" cat-file -e "$commit^{commit}" 2>/dev/null ||
            fail "'$args': $described names no commit of the checkout"
    else
        [[ "$out" == "pillars $version" ]] || fail "'$args': '$out' is not 'pillars $version'"
    fi
    [[ ! -e "$work/prefs.sqlite3" ]] || fail "'$args': a store was opened"
    echo "'$args': $out"
done
echo "PASS: --version prints the name and version, exit 0"
