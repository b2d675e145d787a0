#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own, so that it meets the
# X platform's key bindings and focus instead of the headless platform's.
set -euo pipefail
source "$(dirname "$0")/../support/scratch_session.sh"
start_virtual_display || { echo "Xvfb did not start"; exit 1; }
QT_QPA_PLATFORM=xcb "$@"
