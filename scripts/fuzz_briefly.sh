#!/usr/bin/env bash
# The fuzz targets as a gate: builds them in build-fuzz/, replays each target's
# checked-in corpus, then makes a fixed number of runs from a fixed seed, all
# targets at once. The same commit gets the same verdict on any machine, however
# fast. Fails on any crash, leak, undefined behaviour or broken property, and
# names the input that caused it. Open-ended fuzzing is scripts/fuzz_for_a_while.sh.
#
#   scripts/fuzz_briefly.sh [TARGET...]
#
# TARGET names some of the targets (default all). FUZZ_SEED chooses another seed,
# FUZZ_RUNS another number of runs for every target, FUZZ_BUILD_DIR the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzz_targets.sh

TARGETS=("${@:-${ALL_TARGETS[@]}}")
SEED=${FUZZ_SEED:-1}
# About half a minute each on one core of the machine the figures were taken on.
declare -A RUNS=(
    [fuzz_cipher]=200000
    [fuzz_code_page]=500000
    [fuzz_text_pane]=1500
    [fuzz_registry_hive]=6000
    [fuzz_text_files]=20000
    [fuzz_openpgp_detection]=200000
)
# Scratch only: new inputs found here are dropped, so that no run depends on the last.
GATE_RUNS="$FUZZ_BUILD_DIR/gate-runs"
# Random addresses, Qt's random hash seed and libFuzzer's corpus reloads by the
# clock would each change the course of the runs from one call to the next.
export QT_HASH_SEED=0
if setarch -R true 2>/dev/null; then
    FUZZ_LAUNCHER=(setarch -R)
fi

replay_then_fuzz() {
    local target=$1
    local work="$GATE_RUNS/$target"
    rm -rf "$work"
    mkdir -p "$work/artifacts"
    if ! "${FUZZ_LAUNCHER[@]}" "$FUZZ_BUILD_DIR/fuzz/$target" -artifact_prefix="$work/artifacts/" \
        "fuzz/corpus/$target"/* >"$work/log" 2>&1; then
        echo 1 >"$work/status"
        cp "$(sed -n 's/^Running: //p' "$work/log" | tail -1)" "$work/artifacts/"
        return
    fi
    fuzz_target "$target" "$work" -seed="$SEED" -reload=0 \
        -runs="${FUZZ_RUNS:-${RUNS[$target]}}"
}

build_fuzz_targets "${TARGETS[@]}"
echo "Fuzzing ${TARGETS[*]}: the checked-in corpus, then fixed runs from seed $SEED"
for target in "${TARGETS[@]}"; do
    replay_then_fuzz "$target" &
done
wait
report_fuzz_runs "$GATE_RUNS" "${TARGETS[@]}"
