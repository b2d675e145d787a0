# Sourced by the test scripts that start servers of their own: a scratch folder,
# the servers' processes ended and the folder removed on exit, and a virtual X
# display on a free number.
work=$(mktemp -d)
pids=()
end_scratch_session() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap end_scratch_session EXIT

# Exports DISPLAY; fails when the server does not come up.
start_virtual_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || return 1
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
}
