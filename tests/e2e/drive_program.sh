#!/usr/bin/env bash
# Installs the program, starts it on a virtual X display with a window manager
# and uses it as a person would: real pointer clicks and key strokes through
# xdotool, real file dialogs, and the files it writes as the only evidence.
set -euo pipefail

build_dir=$1
cipher_tool=$2
shots=$3
toolbar_lefts=$4
work=$(mktemp -d)
mkdir -p "$shots" "$work/home" "$work/config" "$work/data" "$work/files"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    import -window root "$shots/failure.png" 2>/dev/null || true
    echo "screen at the failure: $shots/failure.png" >&2
    exit 1
}

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
program=$work/prefix/bin/tainoslov
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96 LANG=C.UTF-8
unset WAYLAND_DISPLAY

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# Toolbar buttons by command name, at their left edges in twips; 15 twips make a pixel.
declare -A button_left
while read -r name left; do button_left[$name]=$left; done < <("$toolbar_lefts")
[ "${#button_left[@]}" -eq 9 ] || fail "the toolbar design did not print"
window=
program_pid=

start_program() {
    "$program" "$@" &
    program_pid=$!
    pids+=("$program_pid")
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Тайнослов$' | head -n 1) ||
        fail "the main window did not appear"
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    sleep 0.5
}

click_button() {
    local x=$((${button_left[$1]} / 15 + 10))
    xdotool mousemove --window "$window" "$x" 14 click 1
    sleep 0.4
}

click_into_pane() {
    xdotool mousemove --window "$window" 100 "$1" click 1
    sleep 0.2
}

screenshot() {
    local file=$shots/$1.png
    import -window root "$file"
    local colours
    colours=$(identify -format '%k' "$file")
    [ "$colours" -gt 8 ] || fail "screenshot $file is blank ($colours colours)"
    echo "screenshot: $file"
}

# Waits for a window other than the main one to take the focus, then answers it.
answer_dialog() {
    for _ in $(seq 100); do
        [ "$(xdotool getactivewindow 2>/dev/null)" != "$window" ] && break
        sleep 0.1
    done
    [ "$(xdotool getactivewindow)" != "$window" ] || fail "no dialog took the focus"
    sleep 0.5
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 25 "$1"
    sleep 0.2
    xdotool key Return
    sleep 0.8
}

wait_for_file() {
    for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
    fail "$1 was not written"
}

expect_same_bytes() {
    cmp -s "$1" "$2" || fail "$1 differs from $2"
}

# A windows-1251 text: «Привет, мир!», a line break and Latin letters.
printf '\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0!\r\nSecond line: 1234567890' >"$work/files/source.txt"
"$cipher_tool" '47rrKK26$$' <"$work/files/source.txt" >"$work/files/expected-default.txt"
"$cipher_tool" 'Tajna-77' <"$work/files/source.txt" >"$work/files/expected-own-key.txt"

echo "1. the file named on the command line opens into the source pane"
start_program "$work/files/source.txt"
screenshot 1-opened

echo "2. encrypt, then save the ciphertext through the file dialog"
click_button encryptOrDecrypt
click_button save
answer_dialog "$work/files/cipher.txt"
wait_for_file "$work/files/cipher.txt"
expect_same_bytes "$work/files/cipher.txt" "$work/files/expected-default.txt"
screenshot 2-encrypted

echo "3. decrypt and save: the file's exact bytes come back"
click_into_pane 220
click_button encryptOrDecrypt
click_button save
answer_dialog "$work/files/plain.txt"
wait_for_file "$work/files/plain.txt"
expect_same_bytes "$work/files/plain.txt" "$work/files/source.txt"
screenshot 3-decrypted

echo "4. a key typed in the key dialog is used, and kept with the window's place"
click_button key
answer_dialog 'Tajna-77'
click_into_pane 60
click_button encryptOrDecrypt
click_button save
answer_dialog "$work/files/cipher-own-key.txt"
wait_for_file "$work/files/cipher-own-key.txt"
expect_same_bytes "$work/files/cipher-own-key.txt" "$work/files/expected-own-key.txt"
xdotool windowsize --sync "$window" 620 420
xdotool windowmove --sync "$window" 140 90
sleep 0.5
left_with=$(xdotool getwindowgeometry "$window" | tail -n 2)
screenshot 4-own-key
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key Escape
timeout 10 tail --pid="$program_pid" -f /dev/null || fail "Esc did not end the program"

start_program "$work/files/source.txt"
opened_with=$(xdotool getwindowgeometry "$window" | tail -n 2)
[ "$opened_with" = "$left_with" ] ||
    fail "the window came back at $opened_with instead of $left_with"
click_button encryptOrDecrypt
click_button save
answer_dialog "$work/files/cipher-after-restart.txt"
wait_for_file "$work/files/cipher-after-restart.txt"
expect_same_bytes "$work/files/cipher-after-restart.txt" "$work/files/expected-own-key.txt"
screenshot 5-restarted
grep -q 'Tajna-77' -r "$XDG_CONFIG_HOME" && fail "the key is stored in the clear"
echo "end-to-end run passed"
