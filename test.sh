#!/usr/bin/env bash
# Builds everything and runs every test headless; exits non-zero on any failure.
# The tests also run once more under the sanitizers, and each fuzz target replays
# its corpus and makes a fixed number of runs from a fixed seed; the ordinary run
# comes last, ending with CTest's summary.
# That is three builds: build/ (ordinary), build-sanitizers/ (gcc with ASan and
# UBSan) and build-fuzz/ (clang with libFuzzer), because each instrumentation
# has to cover the whole tree.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

TEST_PACKAGES=(xvfb xauth xdotool openbox icewm wmctrl x11-utils imagemagick desktop-file-utils
    appstream man-db bash-completion gdb gnupg)
# The Debian packages: dpkg-shlibdeps finds their dependencies, lintian checks them.
PACKAGE_PACKAGES=(dpkg-dev lintian)
# A screen reader's view: the accessibility bus on a private session bus, on X
# and on a headless Wayland compositor.
ACCESSIBILITY_PACKAGES=(dbus-daemon at-spi2-core python3-pyatspi weston qt6-wayland)

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" \
    "${ACCESSIBILITY_PACKAGES[@]}"
build_all
cmake --build "$BUILD_DIR" --target package
lintian --fail-on error,warning "$BUILD_DIR"/tainoslov_*-[0-9]*_amd64.deb "$BUILD_DIR"/tainoslov-cli_*-[0-9]*_amd64.deb
scripts/sanitized_tests.sh
scripts/fuzz_briefly.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
