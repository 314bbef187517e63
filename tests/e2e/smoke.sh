#!/usr/bin/env bash
# Starts the real program on its own X server with a real window manager and walks the
# start-up: title window alone, a click, the main window with its full caption, the title
# window gone, then a close that ends the process.
# Usage: smoke.sh PATH_TO_GILDRAKE [OUTPUT_FOLDER_FOR_SCREENSHOTS]
set -uo pipefail
. "$(dirname "$0")/own_bus.sh"
. "$(dirname "$0")/desktop.sh"

binary=${1:?path of the gildrake binary}
out=${2:-$(pwd)}
mkdir -p "$out"
caption='Gildrake  (module de changement des Artefacts...) v1.1'
WORK=$(mktemp -d)
wait_s=20 # for a window to come or go; the sanitizer build starts slowly
step="start"
APP_PID=""

trap end_pass EXIT

fail() {
    echo "smoke: FAILED at step '$step': $*" >&2
    [ -s "$WORK/app.log" ] && { echo "--- program output:" >&2; cat "$WORK/app.log" >&2; }
    exit 1
}

# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds or time runs out.
poll() {
    local tries=$(( $1 * 10 ))
    shift
    for ((i = 0; i < tries; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

for tool in Xvfb openbox xdotool xprop xwininfo import; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done
[ -x "$binary" ] || fail "no program at $binary"

step="X server and window manager"
start_desktop "$WORK" || fail "no desktop to show the program on"

step="program start"
env -u QT_QPA_PLATFORM ASAN_OPTIONS=detect_leaks=0 "$binary" >"$WORK/app.log" 2>&1 &
APP_PID=$!

visible_windows() { xdotool search --all --onlyvisible --pid "$APP_PID" 2>/dev/null; }

step="title window shown"
poll "$wait_s" sh -c "xdotool search --all --onlyvisible --pid $APP_PID >/dev/null 2>&1" ||
    fail "no window appeared"
sleep 0.3
windows=$(visible_windows)
[ "$(echo "$windows" | wc -l)" -eq 1 ] || fail "expected one window, found: $windows"
title=$windows
[ "$(xdotool getwindowname "$title")" = "Form1" ] || fail "the first window is not the title window"
xprop -id "$title" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_SPLASH ||
    fail "the title window would get a task-bar button: $(xprop -id "$title" _NET_WM_WINDOW_TYPE)"
xwininfo -id "$title" | grep -q 'Width: 399' || fail "title window is not 399 px wide"
xwininfo -id "$title" | grep -q 'Height: 199' || fail "title window is not 199 px high"
sleep 0.5 # let the picture be painted before the shot
import -window "$title" "$out/title_window.png" || fail "screenshot of the title window"

step="click on the title window"
xdotool mousemove --window "$title" 200 100 click 1 || fail "xdotool could not click"

step="main window shown"
find_main() { xdotool search --all --onlyvisible --pid "$APP_PID" --name 'module de changement' 2>/dev/null | head -n1; }
poll "$wait_s" sh -c "xdotool search --all --onlyvisible --pid $APP_PID --name 'module de changement' >/dev/null 2>&1" ||
    fail "the main window did not appear"
main=$(find_main)
name=$(xdotool getwindowname "$main")
[ "$name" = "$caption" ] || fail "caption is '$name', expected '$caption'"

step="title window gone"
poll "$wait_s" sh -c "! xdotool search --all --onlyvisible --pid $APP_PID --name '^Form1\$' >/dev/null 2>&1" ||
    fail "the title window is still on the screen"
[ "$(visible_windows | wc -l)" -eq 1 ] || fail "more than the main window is shown: $(visible_windows)"

step="main window at its designed size, centred, and free to grow"
actions=$(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS)
for action in MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
    grep -q "_NET_WM_ACTION_$action" <<<"$actions" || fail "the main window lacks $action: $actions"
done
geometry=$(xwininfo -id "$main")
width=$(echo "$geometry" | awk '/Width:/ {print $2}')
height=$(echo "$geometry" | awk '/Height:/ {print $2}')
left=$(echo "$geometry" | awk '/Absolute upper-left X:/ {print $4}')
top=$(echo "$geometry" | awk '/Absolute upper-left Y:/ {print $4}')
[ "$width" -eq 459 ] || fail "client width $width, expected 459"
centre_x=$(( left + width / 2 ))
centre_y=$(( top + height / 2 ))
(( centre_x > 512 - 20 && centre_x < 512 + 20 && centre_y > 384 - 30 && centre_y < 384 + 30 )) ||
    fail "the main window is not centred (centre at $centre_x,$centre_y)"

sleep 0.5
step="screenshots"
import -window root "$out/screen.png" || fail "screenshot of the screen"
# The main window with its frame: the client area grown by the frame extents.
read -r fl fr ft fb < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
import -window root -crop "$((width + fl + fr))x$((height + ft + fb))+$((left - fl))+$((top - ft))" \
    +repage "$out/main_window.png" || fail "screenshot of the main window"

step="close the main window"
# On a loaded machine the window manager may not have given the focus yet when the keys
# arrive; a lost Alt+F4 is retried, a program that ignores three of them fails.
ended=""
for attempt in 1 2 3; do
    xdotool windowactivate --sync "$main" >/dev/null 2>&1 || xdotool windowfocus "$main"
    xdotool key --clearmodifiers alt+F4
    if poll 5 sh -c "! kill -0 $APP_PID 2>/dev/null"; then ended=yes; break; fi
done
[ -n "$ended" ] || fail "the program did not end after its window closed"
wait "$APP_PID"
status=$?
APP_PID=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"

echo "smoke: passed"
