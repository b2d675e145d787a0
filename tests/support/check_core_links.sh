#!/usr/bin/env bash
# Fails when any of the given programs loads Qt Gui or Qt Widgets.
set -euo pipefail
status=0
for program in "$@"; do
    if ldd "$program" | grep -E 'libQt6(Gui|Widgets)'; then
        echo "$program loads a Qt library that needs a display" >&2
        status=1
    fi
done
exit $status
