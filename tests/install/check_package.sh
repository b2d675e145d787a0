#!/usr/bin/env bash
# Packs the build as the package target does, into a scratch folder, and checks
# the two packages: lintian finds no error or warning in either, the command
# line's depends on no library of a display, together they hold every file that
# `cmake --install` installs (manual pages gzipped) and unpacked they are a
# valid installed tree; dpkg installs them into a scratch root, where the
# command line runs, and purging them leaves nothing there.
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "$*"
    exit 1
}

cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >/dev/null
window=$scratch/out/tainoslov_1.8.0-1_amd64.deb
cli=$scratch/out/tainoslov-cli_1.8.0-1_amd64.deb
for package in "$window" "$cli"; do
    [ -f "$package" ] || fail "no package $(basename "$package"): $(ls "$scratch/out")"
done

# What lintian still says is shown; errors and warnings fail.
for package in "$window" "$cli"; do
    if ! report=$(lintian --fail-on error,warning --tag-display-limit 0 "$package" 2>&1); then
        echo "$report"
        fail "lintian reports errors or warnings on $(basename "$package")"
    fi
    echo "$report"
done

for field in Version Description; do
    dpkg-deb -f "$cli" "$field" | grep -q . || fail "tainoslov-cli has no $field"
done
[ "$(dpkg-deb -f "$cli" Version)" = 1.8.0-1 ] || fail "version without its Debian revision"
dpkg-deb -f "$cli" Description | head -1 | grep -q 'command line' ||
    fail "the command line's synopsis does not name it"
for package in "$window" "$cli"; do
    # Cyrillic letters begin with the byte D0 or D1 in UTF-8.
    ! dpkg-deb -f "$package" Description | LC_ALL=C grep -q $'[\xd0\xd1]' ||
        fail "$(basename "$package"): the Description is not English"
    ! dpkg-deb -f "$package" | grep -q 'example\.org/' ||
        fail "$(basename "$package"): a placeholder address in its fields"
done
# The command line needs Qt Core, and nothing of a display.
cli_depends=$(dpkg-deb -f "$cli" Depends)
grep -q 'libqt6core6' <<<"$cli_depends" || fail "tainoslov-cli does not depend on Qt Core"
if grep -qE 'libqt6(gui|widgets|svg)|libxcb|wayland|libx11' <<<"$cli_depends"; then
    fail "tainoslov-cli depends on a display's library: $cli_depends"
fi
# The button pictures are SVG, drawn by a plugin that no binary links.
dpkg-deb -f "$window" Depends | grep -q 'libqt6svg6' || fail "no dependency on the SVG plugins"

dpkg-deb -x "$window" "$scratch/root"
dpkg-deb -x "$cli" "$scratch/root"
dpkg-deb -x "$cli" "$scratch/cli-alone"
[ ! -e "$scratch/cli-alone/usr/bin/tainoslov" ] || fail "the window is in tainoslov-cli"
for package in tainoslov tainoslov-cli; do
    for file in copyright changelog.Debian.gz; do
        [ -f "$scratch/root/usr/share/doc/$package/$file" ] || fail "$package has no $file"
    done
done
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
missing=0
while IFS= read -r -d '' file; do
    relative=${file#"$scratch/prefix/"}
    packed=$scratch/root/usr/$relative
    [[ $relative == share/man/* ]] && packed=$packed.gz
    [ -e "$packed" ] || { echo "not in a package: $relative"; missing=1; }
done < <(find "$scratch/prefix" -type f -print0)
[ "$missing" = 0 ] || exit 1

"$(dirname "$0")/check_tree.sh" "$scratch/root/usr"

# Installed by dpkg into a root of its own, as on a machine without them: the
# dependencies are this machine's, so dpkg is told not to look for them there.
target=$scratch/target
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates"
touch "$target/var/lib/dpkg/status"
in_target=(dpkg --root="$target" --log="$scratch/dpkg.log" --force-depends --force-script-chrootless)
"${in_target[@]}" --install "$window" "$cli" >"$scratch/install.log" 2>&1 ||
    fail "dpkg could not install them: $(cat "$scratch/install.log")"
[ "$("$target/usr/bin/tainoslov-cli" --version)" = "tainoslov-cli 1.8.0" ] ||
    fail "the installed command line does not answer --version"
"${in_target[@]}" --purge tainoslov tainoslov-cli >"$scratch/purge.log" 2>&1 ||
    fail "dpkg could not purge them: $(cat "$scratch/purge.log")"
left=$(find "$target" -mindepth 1 -not -path "$target/var" -not -path "$target/var/lib" \
    -not -path "$target/var/lib/dpkg" -not -path "$target/var/lib/dpkg/*")
[ -z "$left" ] || fail "left after the purge: $left"
echo "packages valid"
