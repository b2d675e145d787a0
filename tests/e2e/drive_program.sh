#!/usr/bin/env bash
# Installs the program, starts it on a virtual X display with a window manager
# and uses it as a person would: real pointer clicks and key strokes through
# xdotool, real file dialogs, and the files it writes as the only evidence.
set -euo pipefail

build_dir=$1
cipher_tool=$2
shots=$3
toolbar_lefts=$4
source "$(dirname "$0")/../support/scratch_session.sh"
mkdir -p "$shots" "$work/home" "$work/config" "$work/data" "$work/files"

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

start_virtual_display || fail "Xvfb did not start"
wm_pid=
start_window_manager() {
    [ -z "$wm_pid" ] || { kill "$wm_pid"; wait "$wm_pid" 2>/dev/null || true; }
    "$1" >/dev/null 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    sleep 1
}
start_window_manager openbox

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
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key Escape
timeout 10 tail --pid="$program_pid" -f /dev/null || fail "Esc did not end the program"

client_geometry() {
    xdotool getwindowgeometry "$window" | tail -n 2 | tr -s ' \n' ' '
}

least_hint() {
    xprop -id "$window" WM_NORMAL_HINTS | grep 'minimum size'
}

set_maximised() {
    wmctrl -i -r "$window" -b "$1,maximized_vert,maximized_horz"
    sleep 0.7
}

expect_maximised() {
    local size
    size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "$size" -gt 1200 ] || fail "$1: the window is $size pixels wide, not maximised"
}

expect_close_only_frame() {
    local wm=$1 dialog=$2 allowed
    xprop -id "$dialog" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG ||
        fail "$wm: $(xdotool getwindowname "$dialog") is not typed as a dialog"
    xprop -id "$dialog" _MOTIF_WM_HINTS | grep -q '= 0x3, 0x20, 0xa,' ||
        fail "$wm: $(xdotool getwindowname "$dialog") has $(xprop -id "$dialog" _MOTIF_WM_HINTS)"
    allowed=$(xprop -id "$dialog" _NET_WM_ALLOWED_ACTIONS)
    # Openbox keeps minimising for every dialog whatever the hints say.
    if grep -q 'MAXIMIZE' <<<"$allowed"; then fail "$wm allows: $allowed"; fi
    if [ "$wm" = openbox ] && grep -q '_MOVE' <<<"$allowed"; then fail "$wm allows: $allowed"; fi
}

# What the window manager decides, under one that frames windows in its own way.
window_manager_checks() {
    local wm=$1 normal least dialog
    echo "6. $wm: maximise, restore and maximise again, then close while maximised"
    export XDG_CONFIG_HOME=$work/config-$wm
    start_window_manager "$wm"
    start_program
    least=$(client_geometry)
    xdotool windowsize --sync "$window" 600 400
    sleep 0.5
    normal=$(client_geometry)
    local hint
    hint=$(least_hint)
    set_maximised add
    expect_maximised "first maximise"
    [ "$(least_hint)" = "$hint" ] || fail "$wm: the least size changed when maximised"
    set_maximised remove
    [ "$(client_geometry)" = "$normal" ] || fail "$wm: restored to $(client_geometry), not $normal"
    set_maximised add
    expect_maximised "second maximise"
    screenshot "6-$wm-maximised"
    wmctrl -i -c "$window"
    timeout 10 tail --pid="$program_pid" -f /dev/null || fail "$wm: closing did not end the program"
    start_program
    [ "$(client_geometry)" = "$normal" ] ||
        fail "$wm: after closing maximised it opened at $(client_geometry), not $normal"
    # The place the normal window was moved to is the one stored when it is
    # closed maximised, however the window manager orders size and place.
    xdotool windowmove --sync "$window" 40 30
    sleep 0.5
    local moved
    moved=$(client_geometry)
    set_maximised add
    expect_maximised "maximise after a move"
    wmctrl -i -c "$window"
    timeout 10 tail --pid="$program_pid" -f /dev/null || fail "$wm: closing did not end the program"
    start_program
    [ "$(client_geometry)" = "$moved" ] ||
        fail "$wm: moved, then closed maximised, it opened at $(client_geometry), not $moved"

    echo "7. $wm: shrunk below the least size, it closes and opens at the least size"
    xdotool windowsize --sync "$window" 200 150 2>/dev/null || true
    sleep 0.5
    screenshot "7-$wm-least"
    wmctrl -i -c "$window"
    timeout 10 tail --pid="$program_pid" -f /dev/null || fail "$wm: closing did not end the program"
    start_program "$work/files/source.txt"
    local size=${least#* Geometry: }
    [ "$(client_geometry | sed 's/.*Geometry: //')" = "$size" ] ||
        fail "$wm: opened at $(client_geometry) after closing at the least size $least"

    echo "8. $wm: both dialogs ask for a frame that only closes, and a minimised one comes back"
    click_button about
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^О Программе' | head -n 1) ||
        fail "$wm: the About window did not appear"
    sleep 0.5
    expect_close_only_frame "$wm" "$dialog"
    xdotool key Escape
    sleep 0.5
    click_button key
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Ключ$' | head -n 1) ||
        fail "$wm: the key dialog did not appear"
    sleep 0.5
    expect_close_only_frame "$wm" "$dialog"
    screenshot "8-$wm-key-dialog"
    xdotool windowminimize --sync "$dialog" 2>/dev/null || true
    sleep 0.3
    xdotool windowactivate "$window" 2>/dev/null || true
    xdotool mousemove --window "$window" 100 60 click 1
    timeout 5 xdotool search --sync --onlyvisible --name '^Ключ$' >/dev/null ||
        fail "$wm: the minimised key dialog did not come back"

    echo "9. $wm: Alt+F4 on the key dialog cancels it"
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 25 'Not-confirmed'
    xdotool key alt+F4
    sleep 0.8
    ! xdotool search --onlyvisible --name '^Ключ$' >/dev/null || fail "$wm: Alt+F4 left the dialog"
    click_into_pane 60
    click_button encryptOrDecrypt
    click_button save
    answer_dialog "$work/files/cipher-$wm.txt"
    wait_for_file "$work/files/cipher-$wm.txt"
    expect_same_bytes "$work/files/cipher-$wm.txt" "$work/files/expected-default.txt"
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key Escape
    timeout 10 tail --pid="$program_pid" -f /dev/null || fail "Esc did not end the program"
}

window_manager_checks openbox
window_manager_checks icewm
echo "end-to-end run passed"
