#!/usr/bin/env bash
# Packs the build as the package target does, into a scratch folder, and checks
# the package: lintian finds no error, it holds every file that `cmake --install`
# installs (manual pages gzipped), and unpacked it is a valid installed tree.
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >/dev/null
package=$scratch/out/tainoslov_1.8.0_amd64.deb
[ -f "$package" ] || { echo "no package: $(ls "$scratch/out")"; exit 1; }

# What lintian still says is shown; only errors fail.
if ! report=$(lintian --fail-on error --tag-display-limit 0 "$package" 2>&1); then
    echo "$report"
    echo "lintian reports errors"
    exit 1
fi
echo "$report"

# The button pictures are SVG, drawn by a plugin that no binary links.
dpkg-deb -f "$package" Depends | grep -q 'libqt6svg6' || { echo "no dependency on the SVG plugins"; exit 1; }

dpkg-deb -x "$package" "$scratch/root"
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
missing=0
while IFS= read -r -d '' file; do
    relative=${file#"$scratch/prefix/"}
    packed=$scratch/root/usr/$relative
    [[ $relative == share/man/* ]] && packed=$packed.gz
    [ -e "$packed" ] || { echo "not in the package: $relative"; missing=1; }
done < <(find "$scratch/prefix" -type f -print0)
[ "$missing" = 0 ] || exit 1

"$(dirname "$0")/check_tree.sh" "$scratch/root/usr"
echo "package valid"
