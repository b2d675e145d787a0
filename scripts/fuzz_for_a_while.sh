#!/usr/bin/env bash
# Open-ended fuzzing: builds the fuzz targets in build-fuzz/ and runs each for a
# time, all at once, from a random seed, on a corpus that grows from one call to
# the next. What the run finds goes into the checked-in corpus, fuzz/corpus/, so
# that the gate (scripts/fuzz_briefly.sh) replays it from then on: the inputs that
# add coverage, merged down to the fewest, and every crash, leak or broken
# property, minimised. Fails if a target failed.
#
#   scripts/fuzz_for_a_while.sh [SECONDS [TARGET...]]
#
# SECONDS per target (default 900); TARGET names some of the targets (default all).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzz_targets.sh

SECONDS_EACH=${1:-900}
TARGETS=("${@:2}")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=("${ALL_TARGETS[@]}")
FUZZ_RUNS_DIR="$FUZZ_BUILD_DIR/fuzz-runs"

fuzz_and_keep_findings() {
    local target=$1
    local work="$FUZZ_RUNS_DIR/$target"
    local fuzzer="$FUZZ_BUILD_DIR/fuzz/$target"
    mkdir -p "$work"
    rm -f "$work/log"
    fuzz_target "$target" "$work" -max_total_time="$SECONDS_EACH"
    # shellcheck disable=SC2086 # the options are separate words
    "$fuzzer" -merge=1 ${TARGET_OPTIONS[$target]:-} "fuzz/corpus/$target" "$work/corpus" \
        >"$work/merge.log" 2>&1
    local artifact
    for artifact in "$work/artifacts/"*; do
        [ -e "$artifact" ] || continue
        local kept
        kept="fuzz/corpus/$target/$(basename "$artifact")"
        "$fuzzer" -minimize_crash=1 -max_total_time=120 -exact_artifact_path="$kept" \
            "$artifact" >"$work/minimise.log" 2>&1 || true
        [ -e "$kept" ] || cp "$artifact" "$kept"
    done
}

build_fuzz_targets "${TARGETS[@]}"
echo "Fuzzing ${TARGETS[*]} for ${SECONDS_EACH} s each, all at once"
for target in "${TARGETS[@]}"; do
    fuzz_and_keep_findings "$target" &
done
wait
git status --short -- fuzz/corpus
report_fuzz_runs "$FUZZ_RUNS_DIR" "${TARGETS[@]}"
