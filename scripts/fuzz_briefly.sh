#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each for a bounded
# time, all at once: the time is wall-clock, so on two cores the whole still takes
# one run's time. Fails on any crash, leak, undefined behaviour or broken
# property, and names the input that caused it.
#
#   scripts/fuzz_briefly.sh [SECONDS [TARGET...]]
#
# SECONDS per target (default 30, or FUZZ_SECONDS); TARGET names some of the
# targets (default all). FUZZ_BUILD_DIR chooses the build folder, FUZZ_JOBS how
# many targets run at once (default all).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

ALL_TARGETS=(fuzz_cipher fuzz_code_page fuzz_text_pane fuzz_registry_hive fuzz_text_files
    fuzz_openpgp_detection)
SECONDS_EACH=${1:-${FUZZ_SECONDS:-30}}
TARGETS=("${ALL_TARGETS[@]}")
if [ $# -gt 1 ]; then
    TARGETS=("${@:2}")
fi
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${FUZZ_JOBS:-${#TARGETS[@]}}

# Inputs that are sequences of operations are worth their full length from the start.
declare -A TARGET_OPTIONS=(
    [fuzz_text_pane]="-max_len=512 -len_control=0"
    [fuzz_registry_hive]="-max_len=512 -len_control=0"
)

configure_and_build() {
    ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    [ -f "$FUZZ_BUILD_DIR/CMakeCache.txt" ] ||
        cmake -S . -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_CXX_COMPILER=clang++ "${STRICT_BUILD[@]}" -DTAINOSLOV_FUZZ=ON \
            -DTAINOSLOV_BUILD_TESTS=OFF -DTAINOSLOV_BUILD_BENCHMARKS=OFF
    cmake --build "$FUZZ_BUILD_DIR" --target "${TARGETS[@]}"
}

# Runs one target on its growing corpus in the build folder, seeded from the
# repository's corpus, which stays as it is. Leaves its exit status in a file.
run_target() {
    local target=$1
    local work="$FUZZ_BUILD_DIR/fuzz-runs/$target"
    rm -rf "$work/artifacts" "$work/status"
    mkdir -p "$work/corpus" "$work/artifacts"
    local status=0
    # shellcheck disable=SC2086 # the options are separate words
    UBSAN_OPTIONS=print_stacktrace=1 "$FUZZ_BUILD_DIR/fuzz/$target" \
        -max_total_time="$SECONDS_EACH" -timeout=60 ${TARGET_OPTIONS[$target]:-} \
        -artifact_prefix="$work/artifacts/" "$work/corpus" "fuzz/corpus/$target" \
        >"$work/log" 2>&1 || status=$?
    echo "$status" >"$work/status"
}

report() {
    local failed=0
    local target
    for target in "${TARGETS[@]}"; do
        local work="$FUZZ_BUILD_DIR/fuzz-runs/$target"
        local runs
        runs=$(grep -oE '^#[0-9]+' "$work/log" | tail -1 || true)
        if [ "$(cat "$work/status" 2>/dev/null || echo missing)" = 0 ]; then
            echo "$target: passed, ${runs#\#} runs"
            continue
        fi
        failed=1
        echo "$target: FAILED (log: $work/log)"
        grep -E 'Property broken|ERROR:|runtime error|SUMMARY' "$work/log" | head -5 || true
        local artifact
        for artifact in "$work/artifacts/"*; do
            [ -e "$artifact" ] && echo "  reproduce: $FUZZ_BUILD_DIR/fuzz/$target $artifact"
        done
    done
    return $failed
}

configure_and_build
echo "Fuzzing ${TARGETS[*]} for ${SECONDS_EACH} s each, $JOBS at a time"
for target in "${TARGETS[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do
        wait -n || true
    done
    run_target "$target" &
done
wait
report
