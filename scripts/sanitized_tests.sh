#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of their own and runs them headless; any sanitizer report fails the run.
# The end-to-end run on X and the install check test the ordinary build only.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

# Another folder may be named, e.g. to time a build from clean.
SANITIZER_BUILD_DIR=${SANITIZER_BUILD_DIR:-build-sanitizers}

ensure_packages "${BUILD_PACKAGES[@]}" "${SANITIZER_PACKAGES[@]}"
# Debug: the build, not the tests, takes most of the time, and -O0 compiles fastest.
[ -f "$SANITIZER_BUILD_DIR/CMakeCache.txt" ] ||
    cmake -S . -B "$SANITIZER_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        "${STRICT_BUILD[@]}" -DTAINOSLOV_SANITIZE=ON -DTAINOSLOV_BUILD_BENCHMARKS=OFF
cmake --build "$SANITIZER_BUILD_DIR"

export QT_QPA_PLATFORM=offscreen
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export ASAN_OPTIONS=$ASAN_OPTIONS:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$SANITIZER_BUILD_DIR" --output-on-failure -j "$(nproc)" \
    --exclude-regex '^(end_to_end_on_x_display|install_tree)$'
