#!/usr/bin/env bash
# The main window on screens of every common density, each on its own X server with a real
# window manager and a task bar that reserves the foot of the screen: 96, 120 and 144 dpi
# (Qt's scale 1, 1.25 and 1.5) on a 1366 x 768 screen and 192 dpi on a 2560 x 1440 one, each
# less a 48-pixel bar. The whole window, frame included, must lie inside the area the bar
# leaves, at its designed width; where the designed height fits, at that height.
#
#   screen_fit.sh <gildrake binary> <output folder>
set -uo pipefail

. "$(dirname "$0")/own_bus.sh"
. "$(dirname "$0")/desktop.sh"

if [ $# -ne 2 ]; then
    echo "usage: $0 <gildrake binary> <output folder>" >&2
    exit 2
fi
BINARY=$(realpath "$1")
OUT=$(realpath -m "$2")
CAPTION="Gildrake  (module de changement des Artefacts...) v1.1"
WAIT=15 # seconds for a window to come or go; the sanitizer build starts slowly
BAR=48

for tool in Xvfb openbox xdotool xwininfo xprop xmessage import awk; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/deps.sh)" >&2; exit 2; }
done

mkdir -p "$OUT"
rm -f "$OUT"/*.png
WORK=$(mktemp -d /tmp/gildrake-screen-fit.XXXXXX)
APP_PID="" BAR_PID=""
end_case() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
    [ -n "$BAR_PID" ] && kill "$BAR_PID" 2>/dev/null && wait "$BAR_PID" 2>/dev/null
    APP_PID="" BAR_PID=""
    stop_desktop
}
cleanup() {
    end_case
    rm -rf "$WORK"
}
trap cleanup EXIT

CASE=""
fail() {
    import -window root "$OUT/${CASE// /_}_failure.png" 2>/dev/null
    echo "FAIL ($CASE): $1" >&2
    [ -s "$WORK/app.log" ] && { echo "--- program output:" >&2; tail -n 20 "$WORK/app.log" >&2; }
    exit 1
}

# The area the window manager leaves free: "x y w h" of the first desktop.
work_area() { xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3, $4}'; }
# The window with its frame: "x y w h".
framed() {
    local x y w h l r t b
    read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF}
        /Absolute upper-left Y/ {y=$NF} /^ *Width/ {w=$NF} /^ *Height/ {h=$NF}
        END {print x, y, w, h}')
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}
inside_area() { # window: its frame lies inside the work area
    local ax ay aw ah fx fy fw fh
    read -r ax ay aw ah < <(work_area)
    read -r fx fy fw fh < <(framed "$1") || return 1
    ((fx >= ax && fy >= ay && fx + fw <= ax + aw && fy + fh <= ay + ah))
}

# Marks the bar as a panel and tells whether the window manager has left its strip free. The
# mark is set again while the answer is no: on a loaded host the bar's window can be found
# before the window manager has taken it.
reserve_bar() { # screen-width screen-height
    local w
    for w in $(xdotool search --onlyvisible --name '^barre$' 2>/dev/null); do
        xprop -id "$w" -f _NET_WM_STRUT_PARTIAL 32c \
            -set _NET_WM_STRUT_PARTIAL "0,0,0,$BAR,0,0,0,0,0,0,0,$(($1 - 1))" 2>/dev/null
    done
    xprop -root _NET_WORKAREA | grep -q "= 0, 0, $1, $(($2 - BAR)),"
}

run_case() { # name scale screen designed-fits(1/0)
    CASE=$1
    local scale=$2 screen=$3 fits=$4 width height main w h expected_w
    echo "== $CASE"
    start_desktop "$WORK" "${screen}x24" || fail "no desktop"
    width=${screen%x*} height=${screen#*x}
    # A task bar: a window that reserves the screen's foot, as panels do.
    xmessage -geometry "${width}x${BAR}+0+$((height - BAR))" -name barre "barre" >/dev/null 2>&1 &
    BAR_PID=$!
    until_true xdotool search --onlyvisible --name '^barre$' >/dev/null ||
        fail "the bar never appeared"
    until_true reserve_bar "$width" "$height" ||
        fail "the window manager never reserved the bar: $(xprop -root _NET_WORKAREA); bar windows: $(xdotool search --name '^barre$' | tr '\n' ' '), visible: $(xdotool search --onlyvisible --name '^barre$' | tr '\n' ' '), xmessage $(kill -0 "$BAR_PID" 2>/dev/null && echo runs || echo ended)"

    (
        cd "$WORK" || exit 1
        export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale ASAN_OPTIONS=detect_leaks=0
        exec "$BINARY"
    ) >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    local title
    title=$(wait_window "Form1") || fail "the title window never appeared"
    wait_active "$title" || fail "the title window never took the focus"
    xdotool key Return
    main=$(wait_window "$CAPTION") || fail "no main window"
    until_true inside_area "$main" ||
        fail "the window ($(framed "$main")) is not inside the free area ($(work_area))"
    sleep 0.5 # it must stay there
    inside_area "$main" || fail "the window ($(framed "$main")) left the free area ($(work_area))"
    read -r _ _ w h < <(xwininfo -id "$main" | awk '/^ *Width/ {w=$NF} /^ *Height/ {h=$NF}
        END {print 0, 0, w, h}')
    expected_w=$(awk -v s="$scale" 'BEGIN {printf "%d", 459 * s + 0.5}')
    ((w >= expected_w - 1 && w <= expected_w + 1)) || fail "width $w, expected $expected_w"
    if ((fits)); then
        # The designed client area below a menu bar of some height.
        local least
        least=$(awk -v s="$scale" 'BEGIN {printf "%d", 470 * s}')
        ((h > least)) || fail "height $h: the designed height would have fitted"
    fi
    echo "window $w x $h, with its frame $(framed "$main" | awk '{print $3 " x " $4 " at " $1 "," $2}'), free area $(work_area | awk '{print $3 " x " $4 " at " $1 "," $2}')"
    import -window root "$OUT/${CASE// /_}.png" 2>/dev/null
    end_case
}

run_case "96 dpi on 1366 x 768" 1 1366x768 1
run_case "120 dpi on 1366 x 768" 1.25 1366x768 1
run_case "144 dpi on 1366 x 768" 1.5 1366x768 0
run_case "192 dpi on 2560 x 1440" 2 2560x1440 1
echo "screen_fit: passed"
