# Shared by fuzz_briefly.sh and fuzz_for_a_while.sh: the fuzz targets, their
# options and their build in build-fuzz/ (clang with libFuzzer, ASan and UBSan).
source scripts/setup.sh

ALL_TARGETS=(fuzz_cipher fuzz_code_page fuzz_text_pane fuzz_registry_hive fuzz_text_files
    fuzz_openpgp_detection)
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
export UBSAN_OPTIONS=print_stacktrace=1
# What a fuzz target is started under, if anything.
FUZZ_LAUNCHER=()

# Inputs that are sequences of operations are worth their full length from the start.
declare -A TARGET_OPTIONS=(
    [fuzz_text_pane]="-max_len=512 -len_control=0"
    [fuzz_registry_hive]="-max_len=512 -len_control=0"
)

# The targets named in "$@".
build_fuzz_targets() {
    ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    [ -f "$FUZZ_BUILD_DIR/CMakeCache.txt" ] ||
        cmake -S . -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_CXX_COMPILER=clang++ "${STRICT_BUILD[@]}" -DTAINOSLOV_FUZZ=ON \
            -DTAINOSLOV_BUILD_TESTS=OFF -DTAINOSLOV_BUILD_BENCHMARKS=OFF
    cmake --build "$FUZZ_BUILD_DIR" --target "$@"
}

# Runs target with libFuzzer's options on the checked-in corpus, new inputs going
# to the folder corpus; the exit status goes to the file status, the output to log.
fuzz_target() {
    local target=$1 work=$2
    shift 2
    rm -rf "$work/artifacts" "$work/status"
    mkdir -p "$work/corpus" "$work/artifacts"
    local status=0
    # shellcheck disable=SC2086 # the options are separate words
    "${FUZZ_LAUNCHER[@]}" "$FUZZ_BUILD_DIR/fuzz/$target" "$@" -timeout=60 ${TARGET_OPTIONS[$target]:-} \
        -artifact_prefix="$work/artifacts/" "$work/corpus" "fuzz/corpus/$target" \
        >>"$work/log" 2>&1 || status=$?
    echo "$status" >"$work/status"
}

# Says how each target's run in work_root/<target>/ ended; fails if any failed.
report_fuzz_runs() {
    local work_root=$1
    shift
    local failed=0 target
    for target in "$@"; do
        local work="$work_root/$target" runs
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
