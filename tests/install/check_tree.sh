#!/usr/bin/env bash
# Checks what a desktop needs of an installed tree: PREFIX is where bin/ and
# share/ lie (an install prefix, or usr/ of an unpacked package). Manual pages
# may be plain or gzipped.
set -euo pipefail
prefix=$1

fail() {
    echo "$*"
    exit 1
}

for file in \
    bin/tainoslov \
    share/applications/org.example.tainoslov.desktop \
    share/metainfo/org.example.tainoslov.metainfo.xml \
    share/icons/hicolor/scalable/apps/tainoslov.svg \
    bin/tainoslov-cli \
    share/bash-completion/completions/tainoslov-cli; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
done
# Both programs' pages, English and Russian, each pointing to the other program.
for page in share/man/man1/tainoslov.1 share/man/ru/man1/tainoslov.1 \
    share/man/man1/tainoslov-cli.1 share/man/ru/man1/tainoslov-cli.1; do
    [ -e "$prefix/$page" ] || [ -e "$prefix/$page.gz" ] || fail "not installed: $page"
    other=tainoslov-cli
    [[ $page == */tainoslov-cli.1 ]] && other=tainoslov
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$(ls "$prefix/$page"*)" 2>/dev/null)
    grep -q "$other(1)" <<<"$rendered" || fail "$page does not point to $other(1)"
    if [[ $page == */ru/* ]]; then
        grep -q 'ИМЯ' <<<"$rendered" || fail "$page is not Russian"
    else
        grep -q '^NAME' <<<"$rendered" || fail "$page is not English"
    fi
done
for program in tainoslov tainoslov-cli; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

desktop-file-validate "$prefix/share/applications/org.example.tainoslov.desktop"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/org.example.tainoslov.metainfo.xml"
grep -q '^Exec=tainoslov %f$' "$prefix/share/applications/org.example.tainoslov.desktop"
grep -q '^MimeType=text/plain;$' "$prefix/share/applications/org.example.tainoslov.desktop"

# Every manual page must format without warnings.
while IFS= read -r -d '' page; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
done < <(find "$prefix/share/man" -type f -print0)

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
    [ "$offered" = $'decrypt\n--output --output-dir' ] || fail "completion offered: $offered"
fi

# --help and --version answer without a display; a file of that name is opened
# instead, so without a display the program then says it has none.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(
    cd "$scratch"
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    version=$("$prefix/bin/tainoslov" --version)
    [ "$version" = "tainoslov (Тайнослов) 1.8.0" ] || fail "--version printed: $version"
    help=$("$prefix/bin/tainoslov" --help)
    for words in 'Usage: tainoslov \[FILE\]' 'Ctrl\+Return +Шифровать / Дешифровать' \
        'F1 +Информация о программе' 'recover the key stream'; do
        grep -qE "$words" <<<"$help" || fail "--help does not tell: $words"
    done
    touch -- --help
    if "$prefix/bin/tainoslov" --help >/dev/null 2>&1; then
        fail "a file named --help was not taken as the file to open"
    fi
)
echo "installed tree valid: $prefix"
