#!/bin/bash
# The layers of the tree: the engine knows nothing of the game, and neither knows the
# executables. The build's per-module header directories stop a module from reaching a module
# it does not depend on; this check also catches the paths around them (a header reached by
# "../", or a layer named in angle brackets).
#
#   check_layers.sh ROOT         check the tree at ROOT
#   check_layers.sh --self-test  show that the check catches each kind of fault
set -u

check() {
    local root=$1 faults=0
    report() { echo "$1: $2"; faults=$((faults + 1)); }
    while IFS= read -r hit; do report "$hit" "an engine file includes a game or app header"; done < <(
        grep -rnE '^\s*#\s*include\s*["<](game|app)/' "$root/engine" --include='*.h' --include='*.cpp' 2>/dev/null)
    while IFS= read -r hit; do report "$hit" "a game file includes an app header"; done < <(
        grep -rnE '^\s*#\s*include\s*["<]app/' "$root/game" --include='*.h' --include='*.cpp' 2>/dev/null)
    while IFS= read -r hit; do report "$hit" "an include climbs out of its directory"; done < <(
        grep -rnE '^\s*#\s*include\s*"[^"]*\.\./' "$root/engine" "$root/game" "$root/app" \
            --include='*.h' --include='*.cpp' 2>/dev/null)
    if ((faults > 0)); then
        echo "$faults layer fault(s)"
        return 1
    fi
    echo "layers clean"
}

self_test() {
    local tmp status=0
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' RETURN
    mkdir -p "$tmp/engine/ui" "$tmp/game/race" "$tmp/app"
    printf '#include "engine/core/Log.h"\n' > "$tmp/engine/ui/Clean.cpp"
    printf '#include "engine/ui/Canvas.h"\n#include "game/foundation/PrefKeys.h"\n' > "$tmp/game/race/Clean.cpp"
    check "$tmp" > /dev/null || { echo "self-test: a clean tree was refused"; status=1; }
    local fault
    for fault in 'engine/ui/A.cpp:#include "game/race/Race.h"' \
                 'engine/ui/B.h:  #  include <app/CommandLine.h>' \
                 'game/race/C.cpp:#include "app/automation/UiProbe.h"' \
                 'game/race/D.cpp:#include "../../app/CommandLine.h"'; do
        local file=${fault%%:*} line=${fault#*:}
        printf '%s\n' "$line" > "$tmp/$file"
        if check "$tmp" > /dev/null; then echo "self-test: not caught: $file: $line"; status=1; fi
        rm "$tmp/$file"
    done
    ((status == 0)) && echo "self-test passed"
    return $status
}

if [[ ${1:-} == --self-test ]]; then self_test; else check "${1:?usage: check_layers.sh ROOT}"; fi
