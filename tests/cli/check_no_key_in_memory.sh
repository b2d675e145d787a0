#!/usr/bin/env bash
# tainoslov-cli leaves no copy of the key in its memory: run under gdb to its
# exit_group, for each way a key reaches it (a key file, a pipe, the key the
# window stored) and as an OpenPGP password, and scanned there by
# key_memory_scan.py. Exit 77 (skipped) where gdb is missing.
set -euo pipefail
cli=$1
store_key_helper=$2
window_program=$3
scanner=$(dirname "$0")/key_memory_scan.py
if ! command -v gdb >/dev/null; then
    echo "skipped: gdb is missing (Debian package gdb)"
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data TAINOSLOV_CODEPAGE=windows-1251
export KEY_FILE=$scratch/key SCAN_CONTROL=$scratch/plain.txt
(umask 077 && printf '%s\n' 'Ключ для проверки памяти №42' >"$KEY_FILE")
# Long enough that the cipher walks the whole key back and forth many times.
for _ in $(seq 200); do printf 'The quick brown fox jumps over the lazy dog.\n'; done >"$SCAN_CONTROL"

# The program's arguments; its standard input is gdb's.
scan() {
    echo "== $*"
    gdb -batch -nx -q -ex 'set debuginfod enabled off' -ex 'catch syscall exit_group' \
        -ex run -x "$scanner" --args "$cli" "$@"
}

scan encrypt --key-file "$KEY_FILE" "$SCAN_CONTROL" --output "$scratch/from a file.txt"
scan encrypt --key-file - "$SCAN_CONTROL" --output "$scratch/from a pipe.txt" < <(cat "$KEY_FILE")
# The key as an OpenPGP password, both ways, where the library's own code saw it
# too; in Latin letters as well, whose runs of characters are shorter in bytes.
(umask 077 && printf '%s\n' 'correct horse battery staple 42' >"$scratch/latin key")
for key_file in "$KEY_FILE" "$scratch/latin key"; do
    KEY_FILE=$key_file scan encrypt --openpgp --key-file "$key_file" "$SCAN_CONTROL" \
        --output "$scratch/message.asc"
    KEY_FILE=$key_file scan decrypt --key-file "$key_file" "$scratch/message.asc" \
        --output "$scratch/opened.txt"
    cmp "$SCAN_CONTROL" "$scratch/opened.txt"
    rm "$scratch/message.asc" "$scratch/opened.txt"
done
"$store_key_helper" "$window_program" <"$KEY_FILE"
scan encrypt "$SCAN_CONTROL" --output "$scratch/stored.txt"
# The stored key served, not the default one.
cmp "$scratch/from a file.txt" "$scratch/stored.txt"
