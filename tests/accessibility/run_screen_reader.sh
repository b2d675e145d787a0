#!/usr/bin/env bash
# Installs the program and lets screen_reader.py use it through the
# accessibility bus of a private session bus, on a virtual X display or on a
# headless Wayland compositor.
#
#   run_screen_reader.sh BUILD_DIR CIPHER_TOOL x11|wayland
set -euo pipefail
build_dir=$1
cipher_tool=$2
platform=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/scratch_session.sh"
mkdir -p "$work/home" "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_RUNTIME_DIR=$work/runtime
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96
export LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

case $platform in
x11)
    start_virtual_display || { echo "Xvfb did not start"; exit 1; }
    export QT_QPA_PLATFORM=xcb
    ;;
wayland)
    socket=tainoslov-a11y-$$
    weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
        >"$work/weston.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
    [ -S "$XDG_RUNTIME_DIR/$socket" ] || { cat "$work/weston.log"; echo "weston did not start"; exit 1; }
    export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
    ;;
*)
    echo "platform must be x11 or wayland, not $platform"
    exit 2
    ;;
esac

dbus-run-session -- /usr/bin/python3 "$here/screen_reader.py" "$work/prefix/bin/tainoslov" \
    "$cipher_tool" "$XDG_CONFIG_HOME/tainoslov/settings.db" 2> >(grep -v '^dbus-daemon' >&2)
echo "screen reader's view on $platform: passed"
