# Shared by run.sh and test.sh: installs missing Debian packages and configures
# the build folder once.

BUILD_DIR=build

# What building and running the program needs.
BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev libqt6svg6 qt6-translations-l10n
    libsqlite3-dev libsodium-dev librnp-dev libbenchmark-dev libxcb1-dev
    fonts-liberation fonts-dejavu-core fonts-freefont-ttf
)

# The sanitizers' run-time libraries for the tests' second build (g++ brings
# them too; named here because scripts/sanitized_tests.sh relies on them).
SANITIZER_PACKAGES=(libasan8 libubsan1)

# What the fuzz build needs besides: clang with libFuzzer and the sanitizers, and
# llvm-symbolizer for readable stack traces.
FUZZ_PACKAGES=(clang libclang-rt-14-dev llvm)

# Every build the scripts configure treats a warning as an error.
STRICT_BUILD=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    # sudo resets the environment, so the variable goes through env.
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"
}

configure_once() {
    [ -f "$BUILD_DIR/CMakeCache.txt" ] && return 0
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${STRICT_BUILD[@]}" \
        -DTAINOSLOV_BUILD_BENCHMARKS=ON
}

build_all() {
    configure_once
    cmake --build "$BUILD_DIR"
}

# The program alone: no test, benchmark or command-line companion.
build_program() {
    configure_once
    cmake --build "$BUILD_DIR" --target tainoslov
}
