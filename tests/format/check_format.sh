#!/bin/bash
# The sources stay in the repository's format (.clang-format, for clang-format 14, Debian 12's).
# Lists every file that clang-format would change, and fails if there is one. To mend:
#   clang-format-14 -i FILE...
set -u
root=${1:?usage: check_format.sh ROOT}
format=$(command -v clang-format-14) || {
    echo "clang-format-14 is missing (scripts/deps installs it)"
    exit 1
}
cd "$root" || exit 1
mapfile -d '' files < <(find engine game app tests bench \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
# One run over every file: each place it would change is reported as FILE:LINE:COLUMN: error.
report=$("$format" --dry-run -Werror "${files[@]}" 2>&1)
mapfile -t unformatted < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<< "$report" | cut -d: -f1 | sort -u)
if ((${#unformatted[@]} > 0)); then
    printf 'not formatted: %s\n' "${unformatted[@]}"
    echo "${#unformatted[@]} file(s) differ from .clang-format; run: $format -i FILE..."
    exit 1
fi
if [[ -n $report ]]; then
    echo "$report"
    exit 1
fi
echo "all ${#files[@]} source files are formatted"
