#!/usr/bin/env bash
# Builds everything and runs every test headless; exits non-zero on any failure.
# The tests also run once more under the sanitizers, and each fuzz target runs
# for a short while; the ordinary run comes last, ending with CTest's summary.
# That is three builds: build/ (ordinary), build-sanitizers/ (gcc with ASan and
# UBSan) and build-fuzz/ (clang with libFuzzer), because each instrumentation
# has to cover the whole tree.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

TEST_PACKAGES=(xvfb xauth xdotool openbox imagemagick desktop-file-utils appstream man-db
    bash-completion)

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_all
scripts/sanitized_tests.sh
scripts/fuzz_briefly.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
