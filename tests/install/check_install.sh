#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop needs of it.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

for file in \
    bin/tainoslov \
    share/applications/org.example.tainoslov.desktop \
    share/metainfo/org.example.tainoslov.metainfo.xml \
    share/icons/hicolor/scalable/apps/tainoslov.svg \
    share/man/man1/tainoslov.1; do
    [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
[ -x "$prefix/bin/tainoslov" ] || { echo "bin/tainoslov is not executable"; exit 1; }

desktop-file-validate "$prefix/share/applications/org.example.tainoslov.desktop"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/org.example.tainoslov.metainfo.xml"
grep -q '^Exec=tainoslov %f$' "$prefix/share/applications/org.example.tainoslov.desktop"
grep -q '^MimeType=text/plain;$' "$prefix/share/applications/org.example.tainoslov.desktop"
# The manual page must format without warnings.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/tainoslov.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
echo "install tree valid"
