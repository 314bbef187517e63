# Sourced by every script that shows windows: a desktop of its own, an X server on the first
# free display (so that tests side by side never meet) with a window manager as on every
# desktop, where windows shown one after another take the focus.
#
#   start_desktop <folder for xvfb.log and openbox.log> [<screen, 1024x768x24 by default>]
#       exports DISPLAY once both are up; otherwise says why on the standard error and
#       returns 1
#   stop_desktop
#       ends both; the script's own cleanup calls it after ending the program

DESKTOP_XVFB_PID="" DESKTOP_WM_PID=""

start_desktop() {
    local logs=$1 screen=${2:-1024x768x24} display_file display=""
    display_file=$(mktemp)
    Xvfb -displayfd 9 -screen 0 "$screen" -nolisten tcp -noreset 9>"$display_file" \
        >"$logs/xvfb.log" 2>&1 &
    DESKTOP_XVFB_PID=$!
    for _ in $(seq 200); do
        [ -s "$display_file" ] || ! kill -0 "$DESKTOP_XVFB_PID" 2>/dev/null && break
        sleep 0.05
    done
    display=$(head -n1 "$display_file")
    rm -f "$display_file"
    if [ -z "$display" ]; then
        echo "Xvfb did not start" >&2
        cat "$logs/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$display"

    openbox --sm-disable >"$logs/openbox.log" 2>&1 &
    DESKTOP_WM_PID=$!
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        kill -0 "$DESKTOP_WM_PID" 2>/dev/null || break
        sleep 0.05
    done
    echo "openbox did not take the screen" >&2
    cat "$logs/openbox.log" >&2
    return 1
}

stop_desktop() {
    local pid
    for pid in $DESKTOP_WM_PID $DESKTOP_XVFB_PID; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    DESKTOP_XVFB_PID="" DESKTOP_WM_PID=""
}
