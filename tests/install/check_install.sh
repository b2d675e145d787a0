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
    share/man/man1/tainoslov.1 \
    bin/tainoslov-cli \
    share/man/man1/tainoslov-cli.1 \
    share/bash-completion/completions/tainoslov-cli; do
    [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
for program in tainoslov tainoslov-cli; do
    [ -x "$prefix/bin/$program" ] || { echo "bin/$program is not executable"; exit 1; }
done

desktop-file-validate "$prefix/share/applications/org.example.tainoslov.desktop"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/org.example.tainoslov.metainfo.xml"
grep -q '^Exec=tainoslov %f$' "$prefix/share/applications/org.example.tainoslov.desktop"
grep -q '^MimeType=text/plain;$' "$prefix/share/applications/org.example.tainoslov.desktop"
# The manual pages must format without warnings.
for page in tainoslov.1 tainoslov-cli.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
done
"$prefix/bin/tainoslov-cli" --version | grep -q '^tainoslov-cli '

# The completion offers the commands, and the options after one.
completion=$prefix/share/bash-completion/completions/tainoslov-cli
bash -n "$completion"
if [ -f /usr/share/bash-completion/bash_completion ]; then
    offered=$(bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        COMP_WORDS=(tainoslov-cli de); COMP_CWORD=1; COMP_LINE="tainoslov-cli de"; COMP_POINT=16
        _tainoslov_cli; echo "${COMPREPLY[*]}"
        COMP_WORDS=(tainoslov-cli decrypt --out); COMP_CWORD=2
        COMP_LINE="tainoslov-cli decrypt --out"; COMP_POINT=27
        _tainoslov_cli; echo "${COMPREPLY[*]}"' bash "$completion")
    [ "$offered" = $'decrypt\n--output --output-dir' ] ||
        { echo "completion offered: $offered"; exit 1; }
fi
echo "install tree valid"
