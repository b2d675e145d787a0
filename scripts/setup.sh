# Shared by run.sh and test.sh: installs missing Debian packages and configures
# the build folder once.

BUILD_DIR=build

# What building and running the program needs.
BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev libqt6svg6 qt6-translations-l10n
    libsqlite3-dev libsodium-dev libbenchmark-dev
    fonts-liberation fonts-dejavu-core
)

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

configure_once() {
    [ -f "$BUILD_DIR/CMakeCache.txt" ] && return 0
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

build_all() {
    configure_once
    cmake --build "$BUILD_DIR"
}
