# Sourced by every script that shows windows: a desktop of its own, an X server on the first
# free display (so that tests side by side never meet) with a window manager as on every
# desktop, where windows shown one after another take the focus.
#
#   start_desktop <folder for xvfb.log and openbox.log> [<screen, 1024x768x24 by default>]
#       exports DISPLAY once both are up; otherwise says why on the standard error and
#       returns 1
#   stop_desktop
#       ends both
#   end_pass
#       the EXIT trap of a script that starts one program: ends the program (APP_PID), the
#       desktop, and removes the script's folder (WORK)
#
# And, for the scripts that drive a window, the waits and the clicks they share. Such a
# script sets WAIT (seconds) and APP_PID (its program), or defines its own window_titled;
# click_control reads MAIN and MENU_H, and SETTLE (seconds, 0 unless set) is how long a slow
# host is given after a click and before answering a box.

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

end_pass() {
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
    stop_desktop
    [ -z "${WORK:-}" ] || rm -rf "$WORK"
}

# The program's visible window whose title is exactly $1: searches ignore case, and two
# titles differ only in case ("Message Système", "Message système").
window_titled() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" == "$1" ] && { echo "$w"; return 0; }
    done
    return 1
}
now() { date +%s%3N; } # milliseconds
until_true() { # command...: retried every 50 ms for WAIT seconds
    local end=$(($(now) + WAIT * 1000))
    while (($(now) < end)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]; }
is_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
wait_window() { until_true window_titled "$1"; } # title -> id
wait_gone() { until_true is_gone "$1"; }
wait_active() { until_true is_active "$1"; } # keys go to the focused window

# Designed controls are twips of the client area below the menu bar; 15 twips a pixel.
px() { echo $(($1 / 15)); }
click_control() { # x y w h: the middle of a control of the window MAIN
    xdotool mousemove --window "$MAIN" "$(px $(($1 + $3 / 2)))" \
        $(($(px $(($2 + $4 / 2))) + MENU_H)) click 1
    sleep "${SETTLE:-0}"
}

# A message box answered with a key: it comes, takes the focus, is shot and goes. The
# script's own fail and shot report and take the screenshot.
answer_box() { # title key screenshot-name
    local box
    box=$(wait_window "$1") || fail "no window titled \"$1\""
    wait_active "$box" || fail "\"$1\" never took the focus"
    sleep "${SETTLE:-0}"
    shot "$3"
    xdotool key "$2"
    wait_gone "$box" || fail "\"$1\" did not close on $2"
}
