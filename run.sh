#!/usr/bin/env bash
# Builds the program and starts it. An argument is the file to open at start.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session, or headless as: xvfb-run ./run.sh [FILE]" >&2
    exit 1
fi

ensure_packages "${BUILD_PACKAGES[@]}"
build_program
exec "$BUILD_DIR/src/app/tainoslov" "$@"
