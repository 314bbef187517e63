#!/usr/bin/env bash
# A player's whole editing pass on the real program: its own X server and window manager,
# mouse and keyboard only (xdotool), then what the player sees (window titles, the
# clipboard after Ctrl+C, pixels of screenshots) and what lands on disk.
#
#   editing_pass.sh <gildrake binary> <output folder> [--installed]
#
# A copy of the binary runs from a folder of its own, where the work file must land. With
# --installed the binary runs where it was installed, and the work file must land in the
# player's data folder (under a temporary HOME) and nowhere else.
# Screenshots of every step go to the output folder and stay there.
set -uo pipefail
. "$(dirname "$0")/own_bus.sh"
. "$(dirname "$0")/desktop.sh"

if [ $# -lt 2 ] || [ $# -gt 3 ] || { [ $# -eq 3 ] && [ "$3" != --installed ]; }; then
    echo "usage: $0 <gildrake binary> <output folder> [--installed]" >&2
    exit 2
fi
BINARY=$(realpath "$1")
OUT=$(realpath -m "$2")
INSTALLED=0
[ $# -eq 3 ] && INSTALLED=1
HERE=$(cd "$(dirname "$0")" && pwd)
FIXTURE="$HERE/../fixtures/ARTRAITS.TXT"
EXPECTED="$HERE/expected/(TXT_Mon essai)_Artraits.scp"

CAPTION="Gildrake  (module de changement des Artefacts...) v1.1"
DIALOG_TITLE="Localisation du fichier à extraire..."
WORK_NAME="Mon essai"
GOLD="8125"
WAIT=15 # seconds for any window to appear or go; the sanitizer build is slow to start

for tool in Xvfb openbox xdotool xclip xwininfo xprop import convert iconv awk; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/deps.sh)" >&2; exit 2; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "missing: python3-pyatspi (scripts/deps.sh)" >&2; exit 2; }

mkdir -p "$OUT"
rm -rf "$OUT"/*.png "$OUT/unexpected"
WORK=$(mktemp -d /tmp/gildrake-e2e.XXXXXX)
GAME="$WORK/game"
mkdir -p "$GAME" "$WORK/home" "$WORK/config" "$WORK/runtime"
chmod 700 "$WORK/runtime"
if ((INSTALLED)); then
    PROG=$(dirname "$BINARY")
    WORK_FOLDER="$WORK/home/.local/share/gildrake" # the data folder; the first save makes it
    START="$BINARY"
else
    PROG="$WORK/prog" # the program's own folder: the work file lands here
    WORK_FOLDER=$PROG
    START="$PROG/gildrake"
    mkdir -p "$PROG"
    cp "$BINARY" "$START"
fi
cp "$FIXTURE" "$GAME/ARTRAITS.TXT"
WORK_FILE="$WORK_FOLDER/(TXT_$WORK_NAME)_Artraits.scp"

# A cell of the fixture as the program shows it; rows end in CR LF only.
fixture_cell() { # row col
    awk -v r="$1" -v c="$2" 'BEGIN { RS = "\r\n"; FS = "\t" } NR == r { print $c; exit }' \
        "$FIXTURE" | iconv -f WINDOWS-1252 -t UTF-8
}
WIDTH=$(awk 'BEGIN { RS = "\r\n"; FS = "\t" } NF > w { w = NF } END { print w }' "$FIXTURE")

APP_PID=""
trap end_pass EXIT

# ---- bookkeeping ---------------------------------------------------------------------
STEP=0 STEP_NAME="" STEP_START=0 STEP_FAULTS="" SHOT=0 FAULTS=0
declare -a RESULTS=()
seconds() { printf '%d.%02d' $(($1 / 1000)) $((($1 % 1000) / 10)); }
PASS_START=$(now)

shot() {
    SHOT=$((SHOT + 1))
    local file
    file=$(printf '%s/%02d_step%d_%s.png' "$OUT" "$SHOT" "$STEP" "$1")
    import -window root "$file" 2>/dev/null
    LAST_SHOT=$file
}

# Screenshots until the check passes on one (a repaint may lag behind the events that
# asked for it); keeps the last as the step's screenshot. False when time runs out.
shot_until() { # name check [args...]: the check gets the screenshot's file first
    local name=$1 end
    shift
    end=$(($(now) + WAIT * 1000))
    while :; do
        shot "$name"
        "$1" "$LAST_SHOT" "${@:2}" && return 0
        (($(now) < end)) || return 1
        rm -f "$LAST_SHOT"
        SHOT=$((SHOT - 1))
        sleep 0.1
    done
}

step() {
    STEP=$1 STEP_NAME=$2 STEP_START=$(now) STEP_FAULTS=""
    echo "== step $STEP: $STEP_NAME"
}

step_ok() {
    local outcome=ok
    [ -n "$STEP_FAULTS" ] && outcome=FAULT
    RESULTS+=("$(printf 'step %d %-58s %-5s %6s s%s' "$STEP" "$STEP_NAME" "$outcome" \
        "$(seconds $(($(now) - STEP_START)))" "$STEP_FAULTS")")
}

summary() {
    echo
    echo "== outcome"
    printf '%s\n' "${RESULTS[@]}"
    echo "whole pass: $(seconds $(($(now) - PASS_START))) s"
    echo "screenshots: $OUT"
}

# A fault that stops the pass: later steps would only act on a wrong screen.
fail() {
    shot failure
    RESULTS+=("$(printf 'step %d %-58s FAIL  %s' "$STEP" "$STEP_NAME" "$1")")
    echo "FAIL in step $STEP ($STEP_NAME): $1" >&2
    if [ -n "$APP_PID" ] && [ -s "$OUT/gildrake.log" ]; then
        echo "--- program output:" >&2
        tail -n 30 "$OUT/gildrake.log" >&2
    fi
    summary
    exit 1
}

# A fault that the player can work around: reported, the pass goes on, the run fails.
fault() {
    FAULTS=$((FAULTS + 1))
    STEP_FAULTS+=$'\n'"    fault: $1"
    echo "FAULT in step $STEP ($STEP_NAME): $1" >&2
}

expect_eq() { # what, expected, actual
    [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

# ---- the X server and the window manager ---------------------------------------------
start_desktop "$OUT" || exit 1
SCREEN_W=1024 SCREEN_H=768

# ---- helpers ---------------------------------------------------------------------------
visible_app_windows() {
    xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null
}

# Absolute position and size of a window: "x y w h".
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}'
}

# Designed positions are twips in the client area below the menu bar.
CLIENT_X=0 CLIENT_Y=0 MENU_H=0
client_origin() {
    local x y w h
    read -r x y w h < <(geometry "$MAIN")
    MENU_H=$((h - 470))
    CLIENT_X=$x CLIENT_Y=$((y + MENU_H))
}

click_abs() { xdotool mousemove "$1" "$2" click 1; }

# Ctrl+C in the focused widget, then what the clipboard holds. A sentinel owner first,
# so a copy that has not happened yet is never read as the answer.
copy_focused() {
    local sentinel="__gildrake_e2e_nothing_copied__" got end
    printf '%s' "$sentinel" | xclip -selection clipboard -i
    xdotool key ctrl+c
    end=$(($(now) + 3000))
    while (($(now) < end)); do
        got=$(timeout 2 xclip -selection clipboard -o 2>/dev/null)
        [ "$got" != "$sentinel" ] && { printf '%s' "$got"; return 0; }
        sleep 0.03
    done
    return 1
}

# Text of a text box as the player reads it back: click, select all, copy.
read_box() { # twips x y w h
    local text status
    click_control "$@"
    xdotool key ctrl+a
    text=$(copy_focused)
    status=$?
    xdotool key End # drop the selection again, as the player would leave the box
    printf '%s' "$text"
    return $status
}

pixel() { # file absx absy -> RRGGBB
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | awk 'NR == 2 {print substr($3, 2)}'
}

darkest() { # file x y w h -> 0..1
    convert "$1" -crop "${4}x${5}+$2+$3" -colorspace Gray -format '%[fx:minima]' info:
}

# Rows of a grid view as drawn: scans a pixel column near the grid's right edge, where
# no text reaches; the header is the first non-white run, each row a white run after it.
# Prints "top bottom" (absolute y) per visible row.
grid_rows() { # file absx top height
    convert "$1" -crop "1x$4+$2+$3" -depth 8 txt:- | awk -v top="$3" '
        NR > 1 {
            split($1, p, "[,:]"); y = p[2] + top
            split(substr($2, 2), c, ","); white = (c[1] >= 245 && c[2] >= 245 && c[3] >= 245)
            if (!white) { if (inrow) { print start, y - 1; inrow = 0 } seen = 1 }
            else if (seen && !inrow) { inrow = 1; start = y }
        }
        END { if (inrow) print start, top + NR - 2 }'
}

row_middle() { # rows-text n -> y
    echo "$1" | awk -v n="$2" 'NR == n {print int(($1 + $2) / 2)}'
}

# A completer or menu left on screen after its dialog closed eats the next click.
check_no_stray_window() {
    local w stray=""
    for w in $(visible_app_windows); do
        [ "$w" == "$MAIN" ] && continue
        stray+="$w($(geometry "$w" | tr ' ' ,)) "
    done
    if [ -n "$stray" ]; then
        shot stray_window
        fault "a window of the program stayed on screen after the file dialog closed: $stray"
        # The player clicks it away on an empty spot of the window.
        xdotool mousemove --window "$MAIN" 400 $((MENU_H + 60)) click 1
        sleep 0.3
    fi
}

# Designed controls (twips, client area; fraRESS children add the frame's 120, 4320).
TXT_FICHIER="120 345 4275 300"
CMD_OFIC="4455 345 570 315"
CMD_LOAD="5130 345 1740 315"
CMD_CONSTRUCT="120 1080 1935 375"
CMD_PLUS="6360 1920 510 285"
CMD_MOINS="6360 2235 510 285"
TXT_NEWNAME="1740 4005 1980 285"
CMD_CREER="5160 6630 1695 405"
TXT_OR="1590 5820 1065 285"
TXT_CLASSE="4095 5820 390 285"
# Grid areas in client pixels: x y w h.
LIST_AREA="$(px 120) $(px 1920) $(px 6210) $(px 2055)"
SLOTS_AREA="$(px $((120 + 120))) $(px $((4320 + 270))) $(px 6495) $(px 1185)"

# Rows drawn in a grid: scan 30 px left of the right edge (clear of the scroll bar).
rows_of() { # file "x y w h"
    local x y w h
    read -r x y w h <<<"$2"
    grid_rows "$1" $((CLIENT_X + x + w - 30)) $((CLIENT_Y + y + 1)) $((h - 2))
}

has_rows() { # file area n
    [ "$(rows_of "$1" "$2" | wc -l)" -ge "$3" ]
}
is_red() { [ "$(pixel "$@")" == "FF0000" ]; }
not_red() { ! is_red "$@"; }

# A check box is ticked when its mark is drawn: the box's inside holds dark pixels.
is_ticked() { # file row-middle-y
    local x y w h d
    read -r x y w h <<<"$SLOTS_AREA"
    d=$(darkest "$1" $((CLIENT_X + x + 6)) $(($2 - 4)) 8 8)
    awk -v d="$d" 'BEGIN { exit !(d < 0.3) }'
}

# A button's caption is black when enabled, grey when not.
is_enabled() { # file "twips x y w h"
    local x y w h d
    read -r x y w h <<<"$2"
    d=$(darkest "$1" $((CLIENT_X + $(px "$x") + 3)) $((CLIENT_Y + $(px "$y") + 3)) \
        $(($(px "$w") - 6)) $(($(px "$h") - 6)))
    awk -v d="$d" 'BEGIN { exit !(d < 0.25) }'
}

choose_in_dialog() { # path
    local dialog
    dialog=$(wait_window "$DIALOG_TITLE") || fail "no window titled \"$DIALOG_TITLE\""
    wait_active "$dialog" || fail "the file dialog never took the focus"
    shot dialog
    # The dialog keeps the name of its last use: select it so the typing replaces it.
    xdotool key ctrl+a
    xdotool type --delay 5 "$1"
    sleep 0.3
    shot typed
    xdotool key Return
    wait_gone "$dialog" || fail "the file dialog did not close on Enter"
    sleep 0.2
    check_no_stray_window
}

# The list from its focused row down, one name per line: copy, Down, as many as asked.
list_names() { # count
    local i name seen=""
    for ((i = 1; i <= $1; i++)); do
        name=$(copy_focused) || name="(nothing copied)"
        seen+="$name"$'\n'
        xdotool key Down
    done
    printf '%s' "${seen%$'\n'}"
}

# A game archive holding the table stored as is, behind another entry: "LOD" NUL, the entry
# count at byte 8, 32-byte entries from 0x5C (name, offset, size, unused, packed size 0).
le32() {
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) \
        $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}
lod_entry() { # name offset size
    printf '%s' "$1"
    head -c $((16 - ${#1})) /dev/zero
    le32 "$2"; le32 "$3"; le32 0; le32 0
}
write_archive() { # table archive
    local data=$((0x5C + 2 * 32))
    {
        printf 'LOD\0'; le32 0; le32 2; head -c $((0x5C - 12)) /dev/zero
        lod_entry "sons.snd" "$data" 5
        lod_entry "ARTRAITS.TXT" $((data + 5)) "$(stat -c %s "$1")"
        printf 'bruit'
        cat "$1"
    } >"$2"
}

# ---- the pass --------------------------------------------------------------------------
step 1 "title window, Return, the main window"
(
    cd "$WORK" || exit 1
    export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime"
    export QT_QPA_PLATFORM=xcb ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
    # Read over AT-SPI as a screen reader would, without one running.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    unset XDG_DATA_HOME
    exec "$START"
) >"$OUT/gildrake.log" 2>&1 &
APP_PID=$!
TITLE=$(wait_window "Form1") || fail "the title window never appeared"
sleep 0.3
shot title
[ "$(visible_app_windows)" == "$TITLE" ] || fail "more than the title window is on screen"
read -r tx ty tw_ th <<<"$(geometry "$TITLE")"
expect_eq "title window size" "399x199" "${tw_}x${th}"
(((tx - (SCREEN_W - tw_) / 2) ** 2 <= 1 && (ty - (SCREEN_H - th) / 2) ** 2 <= 1)) ||
    fail "title window not centred: at $tx,$ty"
# The smoke test clicks it away; a keyboard player presses Return.
wait_active "$TITLE" || fail "the title window never took the focus"
xdotool key Return
MAIN=$(wait_window "$CAPTION") || fail "no main window captioned \"$CAPTION\""
wait_gone "$TITLE" || fail "the title window stayed after Return"
wait_active "$MAIN" || fail "the main window never took the focus"
sleep 0.3
client_origin
shot main
[ "$(visible_app_windows)" == "$MAIN" ] || fail "more than the main window is on screen"
step_ok

step 2 "\"...\", the dialog, ARTRAITS.TXT, the path box"
click_control $CMD_OFIC
choose_in_dialog "$GAME/ARTRAITS.TXT"
expect_eq "path box" "$GAME/ARTRAITS.TXT" "$(read_box $TXT_FICHIER)"
shot path_box
step_ok

step 3 "\"Construction...\", third line, the panel"
click_control $CMD_CONSTRUCT
shot_until constructed has_rows "$LIST_AREA" 3 || fail "the list shows fewer than three lines"
ROWS=$(rows_of "$LAST_SHOT" "$LIST_AREA")
LINE3_Y=$(row_middle "$ROWS" 3)
read -r lx ly lw lh <<<"$LIST_AREA"
click_abs $((CLIENT_X + lx + lw / 2)) "$LINE3_Y"
sleep 0.3
expect_eq "name of the third line" "$(fixture_cell 5 1)" "$(copy_focused)"
# A screen reader on Down hears the next line's name, and nothing of the panel's refresh.
HEARD=$(/usr/bin/python3 "$HERE/heard.py" Down) || fail "AT-SPI could not be read"
echo "$HEARD" >"$OUT/heard_down.txt"
expect_eq "what a screen reader hears on Down" "focus	$(fixture_cell 6 1)" "$HEARD"
xdotool key Up
sleep 0.3
expect_eq "name of the third line" "$(fixture_cell 5 1)" "$(copy_focused)"
expect_eq "gold box" "$(fixture_cell 5 2)" "$(read_box $TXT_OR)"
expect_eq "class box" "$(fixture_cell 5 $((WIDTH - 1)))" "$(read_box $TXT_CLASSE)"
shot_until panel has_rows "$SLOTS_AREA" 3 || fail "the panel shows fewer than three slots"
SLOT_ROWS=$(rows_of "$LAST_SHOT" "$SLOTS_AREA")
read -r sx sy sw sh <<<"$SLOTS_AREA"
SLOT_NAME_X=$((CLIENT_X + sx + sw * 3 / 4))
SLOT_BOX_X=$((CLIENT_X + sx + sw / 4))
for n in 1 2 3; do
    y=$(row_middle "$SLOT_ROWS" "$n")
    if [ "$(fixture_cell 5 $((n + 2)))" == "x" ]; then
        is_ticked "$LAST_SHOT" "$y" || fail "slot $n is not ticked"
    else
        is_ticked "$LAST_SHOT" "$y" && fail "slot $n is ticked"
    fi
done
click_abs "$SLOT_NAME_X" "$(row_middle "$SLOT_ROWS" 1)"
expect_eq "first slot" "$(fixture_cell 2 3)" "$(copy_focused)"
is_enabled "$LAST_SHOT" "$CMD_PLUS" && fail "\"C+\" is on before any edit"
step_ok

step 4 "tick two slots, change the gold, \"C+\"; another line \"C+\", \"C-\""
click_abs "$SLOT_BOX_X" "$(row_middle "$SLOT_ROWS" 1)"
shot_until ticked is_ticked "$(row_middle "$SLOT_ROWS" 1)" || fail "the click did not tick slot 1"
# Space clears the box, and a screen reader hears it under the slot's name; then ticks it again.
HEARD=$(/usr/bin/python3 "$HERE/heard.py" space) || fail "AT-SPI could not be read"
echo "$HEARD" >"$OUT/heard_space.txt"
expect_eq "what a screen reader hears on Space" "checked	$(fixture_cell 2 3) : Autorisation	0" \
    "$(grep '^checked' <<<"$HEARD")"
xdotool key space
shot_until ticked_again is_ticked "$(row_middle "$SLOT_ROWS" 1)" || fail "Space did not tick slot 1"
is_enabled "$LAST_SHOT" "$CMD_PLUS" || fail "\"C+\" stayed off after a click in the boxes"
# The first hand is the seventh slot: two wheel notches of three lines bring it to the top.
xdotool mousemove "$SLOT_NAME_X" "$(row_middle "$SLOT_ROWS" 2)" click 5 click 5
sleep 0.3
shot scrolled
SLOT_ROWS=$(rows_of "$LAST_SHOT" "$SLOTS_AREA")
click_abs "$SLOT_NAME_X" "$(row_middle "$SLOT_ROWS" 1)"
expect_eq "slot at the top after scrolling" "$(fixture_cell 2 9)" "$(copy_focused)"
click_abs "$SLOT_BOX_X" "$(row_middle "$SLOT_ROWS" 1)"
click_control $TXT_OR
xdotool key ctrl+a
xdotool type "$GOLD"
click_control $CMD_PLUS
if ! shot_until stored is_red $((CLIENT_X + lx + 6)) "$LINE3_Y"; then
    fail "marker cell of the third line is $(pixel "$LAST_SHOT" $((CLIENT_X + lx + 6)) "$LINE3_Y"), not red"
fi
is_enabled "$LAST_SHOT" "$CMD_MOINS" || fail "\"C-\" is off after \"C+\""
is_enabled "$LAST_SHOT" "$CMD_PLUS" && fail "\"C+\" is still on after \"C+\""
is_enabled "$LAST_SHOT" "$CMD_CREER" || fail "\"Création du fichier\" is off after \"C+\""
# On its marker cell the stored line is current and selected: the red must still show.
MARKER_X=$((CLIENT_X + lx + 12))
click_abs "$MARKER_X" "$LINE3_Y"
shot_until stored_selected is_red "$MARKER_X" "$LINE3_Y" ||
    fault "the selected marker cell is $(pixel "$LAST_SHOT" "$MARKER_X" "$LINE3_Y"), not red"
# The fourth line stored, then taken back with "C-", which "C+" handed the focus to.
LINE4_Y=$(row_middle "$ROWS" 4)
click_abs $((CLIENT_X + lx + lw / 2)) "$LINE4_Y"
expect_eq "name of the fourth line" "$(fixture_cell 6 1)" "$(copy_focused)"
click_abs "$SLOT_BOX_X" "$(row_middle "$SLOT_ROWS" 1)"
# A reader that has read the marker hears it gain "ligne validée", and lose it on "C-".
read -r px_x px_y px_w px_h <<<"$CMD_PLUS"
HEARD=$(/usr/bin/python3 "$HERE/heard.py" \
    "click:$((CLIENT_X + $(px $((px_x + px_w / 2))))),$((CLIENT_Y + $(px $((px_y + px_h / 2)))))") ||
    fail "AT-SPI could not be read"
echo "$HEARD" >"$OUT/heard_store.txt"
expect_eq "what a screen reader hears of the marker on \"C+\"" \
    "description	$(fixture_cell 6 1)	ligne validée" "$(grep '^description' <<<"$HEARD")"
shot_until fourth_stored is_red "$MARKER_X" "$LINE4_Y" || fail "\"C+\" did not mark the fourth line"
HEARD=$(/usr/bin/python3 "$HERE/heard.py" Return) || fail "AT-SPI could not be read"
echo "$HEARD" >"$OUT/heard_revert.txt"
expect_eq "what a screen reader hears of the marker on \"C-\"" \
    "description	$(fixture_cell 6 1)	" "$(grep '^description' <<<"$HEARD")"
shot_until fourth_reverted not_red "$MARKER_X" "$LINE4_Y" ||
    fail "Return on \"C-\" did not take the fourth line back"
is_enabled "$LAST_SHOT" "$CMD_MOINS" && fail "\"C-\" is still on after \"C-\""
expect_eq "focus after \"C-\" (the list's current cell)" "$(fixture_cell 6 1)" "$(copy_focused)"
is_red "$LAST_SHOT" "$MARKER_X" "$LINE3_Y" || fail "\"C-\" on the fourth line unmarked the third"
step_ok

step 5 "a screen reader's transcript: Tab, Down, a letter, Space on a slot, \"C+\", \"C-\", a find"
# From the list (where "C-" left the keyboard) out and back by Tab, down a line, a letter from
# the marker cell, a slot box ticked with Space, stored and taken back, then a name found with
# Ctrl+F and the field closed: every key's events, and after each key the objects that say
# they hold the focus.
read -r px_x px_y px_w px_h <<<"$CMD_PLUS"
PLUS_AT="$((CLIENT_X + $(px $((px_x + px_w / 2))))),$((CLIENT_Y + $(px $((px_y + px_h / 2)))))"
HEARD=$(/usr/bin/python3 "$HERE/heard.py" --transcript "$APP_PID" shift+Tab Tab Down Home c \
    "click:$SLOT_NAME_X,$(row_middle "$SLOT_ROWS" 1)" Left space "click:$PLUS_AT" Return \
    ctrl+f r e n a r d Escape) ||
    fail "AT-SPI could not be read"
echo "$HEARD" >"$OUT/heard_transcript.txt"
# What came with one key of the transcript, from its "key" line to the next.
after_key() { # key
    awk -v k="$1" -F '\t' '$1 == "key" { on = ($2 == k) ; next } on' <<<"$HEARD"
}
# After every key one object, and one only, holds the focus.
counts=$(awk -F '\t' '$1 == "key" { if (k != "") print k ": " n; k = $2; n = 0 }
    $1 == "focused" { n++ } END { print k ": " n }' <<<"$HEARD" | grep -v ': 1$')
[ -z "$counts" ] || fail "objects holding the focus, by key: $(echo $counts)"
# And no key tells of more than one cell taking it.
counts=$(awk -F '\t' '$1 == "key" { if (n > 1) print k ": " n; k = $2; n = 0 }
    $1 == "focus" && ($2 == "table cell" || $2 == "check box") { n++ }
    END { if (n > 1) print k ": " n }' <<<"$HEARD")
[ -z "$counts" ] || fail "cells heard taking the focus, by key: $(echo $counts)"
# Until the click into it, the slot table, refreshed behind the list, says nothing.
before_slots=$(awk -F '\t' '$1 == "key" && $2 ~ /^click:/ { exit } { print }' <<<"$HEARD")
grep -q 'Autorisation' <<<"$before_slots" &&
    fail "the slot table spoke while the keyboard was in the list: $(grep Autorisation <<<"$before_slots" | head -n 3 | tr '\t\n' ' ')"
SLOT1=$(after_key space | awk -F '\t' '$1 == "checked" { print $2 }')
expect_eq "the letter: one focus event, the line reached" "focus	table cell	$(fixture_cell 8 1)" \
    "$(after_key c | grep '^focus	')"
expect_eq "the slot box under the cursor" "focused	check box	$SLOT1" "$(after_key Left | grep '^focused')"
expect_eq "Space on the slot box" "checked	$SLOT1	1" "$(after_key space | grep '^checked')"
[[ "$SLOT1" == *" : Autorisation" ]] || fail "the ticked box is named [$SLOT1]"
expect_eq "the list after \"C-\"" "focused	table cell	$(fixture_cell 8 1)" \
    "$(after_key Return | grep '^focused')"
# While the find field has the keyboard the list's cursor moves unheard; closing the field
# gives the keyboard back to the list, and the line found is heard once.
while_finding=$(awk -F '\t' '$1 == "key" && $2 == "ctrl+f" { on = 1 } $1 == "key" && $2 == "Escape" { exit } on' <<<"$HEARD")
grep -q '^focus	table' <<<"$while_finding" && fail "the list spoke while the find field had the keyboard"
expect_eq "the find field, closed" $'focus\ttable\tNom des Artefacts...\nfocus\ttable cell\t'"$(fixture_cell 9 1)" \
    "$(after_key Escape | grep '^focus	')"
# Back on the stored line, where the pass goes on.
click_abs $((CLIENT_X + lx + lw / 2)) "$LINE3_Y"
expect_eq "name of the third line" "$(fixture_cell 5 1)" "$(copy_focused)"
step_ok

step 6 "Alt+L, L and Alt+L, R: the two AutoMods"
xdotool key alt+l
sleep 0.3
xdotool key l
answer_box "Application Auto" Return automod_question
answer_box "Message Système" Return automod_applied
shot automod_done
xdotool key alt+l
sleep 0.3
xdotool key r
answer_box "Application Auto" Return badge_question
answer_box "Message Système" Return badge_applied
step_ok

step 7 "Alt+F4 with unsaved changes, No; a name with a space, \"Création du fichier\""
# The stored line and the AutoMod are not saved yet: closing asks, and No (the default
# button, and Escape) keeps the program, the window and the table.
for key in Return Escape; do
    asked=""
    for _ in 1 2 3; do # a window manager may drop an Alt+F4 sent just after a box closed
        wait_active "$MAIN" || fail "the main window lost the focus"
        xdotool key --clearmodifiers alt+F4
        asked=$(WAIT=5 wait_window "Message système") && break
    done
    [ -n "$asked" ] || fail "Alt+F4 with unsaved changes asked nothing"
    wait_active "$asked" || fail "the close question never took the focus"
    answer_box "Message système" "$key" "close_question_$key"
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended on No ($key) to the close question"
    window_titled "$CAPTION" >/dev/null || fail "the main window closed on No ($key)"
done
shot_until kept_after_no is_red $((CLIENT_X + lx + 6)) "$LINE3_Y" ||
    fail "the stored line lost its marker after No"
click_control $TXT_NEWNAME
xdotool type "$WORK_NAME"
click_control $CMD_CREER
answer_box "Message système" Return save_message
shot saved
step_ok

step 8 "the work file's bytes"
[ -f "$WORK_FILE" ] || fail "no work file at $WORK_FILE (found: $(cd "$WORK" && find . -name '*.scp' | tr '\n' ' '))"
cp "$WORK_FILE" "$OUT/"
if ! cmp "$EXPECTED" "$WORK_FILE"; then
    diff <(cat -A "$EXPECTED") <(cat -A "$WORK_FILE") | head -n 20 >&2
    fail "the work file differs from $(basename "$EXPECTED")"
fi
cmp -s "$FIXTURE" "$GAME/ARTRAITS.TXT" || fail "the game's file was changed"
step_ok

step 9 "\"Charger un 'spt'\", \"Construction...\": name and list back"
# Empty the name box, so that only construction can bring the name back.
click_control $TXT_NEWNAME
xdotool key ctrl+a BackSpace
click_control $CMD_LOAD
# The name alone: the dialog must open where the work files go.
choose_in_dialog "$(basename "$WORK_FILE")"
expect_eq "path box" "$WORK_FILE" "$(read_box $TXT_FICHIER)"
click_control $CMD_CONSTRUCT
shot_until reconstructed not_red $((CLIENT_X + lx + 6)) "$LINE3_Y" ||
    fail "a new construction kept the red marker"
expect_eq "name box" "$WORK_NAME" "$(read_box $TXT_NEWNAME)"
# Walk the list from the top with the Down key, reading each name.
click_abs $((CLIENT_X + lx + lw / 2)) "$(row_middle "$ROWS" 1)"
# Rows end in CR LF; descriptions hold lone LFs, so records split on CR LF only.
NAMES_WANTED=$(awk 'BEGIN { RS = "\r\n"; FS = "\t" } NR > 2 { print $1 }' "$EXPECTED" |
    iconv -f WINDOWS-1252 -t UTF-8)
NAMES_SEEN=$(list_names "$(echo "$NAMES_WANTED" | wc -l)")
shot list_walked
if [ "$NAMES_SEEN" != "$NAMES_WANTED" ]; then
    diff <(echo "$NAMES_WANTED") <(echo "$NAMES_SEEN") >&2
    fail "the list does not show the table's names"
fi
step_ok

step 10 "\"...\", an archive, \"Construction...\": the game's table from it"
# Named like a work file: an archive must still leave the name box alone.
ARCHIVE="$GAME/(TXT_Autre)_Donnees.lod"
write_archive "$FIXTURE" "$WORK/archive.lod"
cp "$WORK/archive.lod" "$ARCHIVE"
click_control $CMD_OFIC
choose_in_dialog "$ARCHIVE"
expect_eq "path box" "$ARCHIVE" "$(read_box $TXT_FICHIER)"
# The dialog gives the focus back to the path box; two Tabs reach "Construction...", and Space
# builds: a screen reader hears the two buttons, and nothing of the list and the panel filled
# behind them.
HEARD=$(/usr/bin/python3 "$HERE/heard.py" Tab Tab space) || fail "AT-SPI could not be read"
echo "$HEARD" >"$OUT/heard_construction.txt"
expect_eq "what a screen reader hears on Tab, Tab, Space" $'focus\t...\nfocus\tConstruction...' \
    "$HEARD"
# Tab on into the list: the reader hears the list, then the line the cursor is on.
HEARD=$(/usr/bin/python3 "$HERE/heard.py" Tab) || fail "AT-SPI could not be read"
echo "$HEARD" >"$OUT/heard_tab_into_list.txt"
expect_eq "what a screen reader hears on Tab into the list" \
    $'focus\tNom des Artefacts...\nfocus\t'"$(fixture_cell 3 1)" "$HEARD"
expect_eq "name box" "$WORK_NAME" "$(read_box $TXT_NEWNAME)"
# The third line again, from the top of the list: the archive's gold, not the stored edit.
click_abs $((CLIENT_X + lx + lw / 2)) $((CLIENT_Y + ly + lh / 2))
xdotool key ctrl+Home Down Down Right
sleep 0.3
expect_eq "name of the third line" "$(fixture_cell 5 1)" "$(copy_focused)"
expect_eq "gold box" "$(fixture_cell 5 2)" "$(read_box $TXT_OR)"
shot archive_constructed
cmp -s "$WORK/archive.lod" "$ARCHIVE" || fail "the archive was changed"
step_ok

step 11 "a Russian table (Windows-1251): Cyrillic names, the encoding menu, the badge refused"
RUSSIAN_SOURCE="$HERE/../fixtures/code_pages/russian_1251.txt"
RUSSIAN="$WORK/edition/Artraits.txt"
mkdir -p "$WORK/edition"
cp "$RUSSIAN_SOURCE" "$RUSSIAN"
click_control $CMD_OFIC
choose_in_dialog "$RUSSIAN"
click_control $CMD_CONSTRUCT
sleep 0.5
click_abs $((CLIENT_X + lx + lw / 2)) $((CLIENT_Y + ly + lh / 2))
xdotool key ctrl+Home Right
sleep 0.3
NAMES_WANTED=$(awk 'BEGIN { RS = "\r\n"; FS = "\t" } NR > 2 && NF > 1 { print $1 }' \
    "$RUSSIAN_SOURCE" | iconv -f WINDOWS-1251 -t UTF-8)
NAMES_SEEN=$(list_names "$(echo "$NAMES_WANTED" | wc -l)")
shot russian_list
if [ "$NAMES_SEEN" != "$NAMES_WANTED" ]; then
    diff <(echo "$NAMES_WANTED") <(echo "$NAMES_SEEN") >&2
    fail "the list does not show the Russian table's names"
fi
xdotool key alt+e
sleep 0.4
shot encoding_menu
# Read again as western European by hand, then back to the page found.
first_name() {
    click_abs $((CLIENT_X + lx + lw / 2)) $((CLIENT_Y + ly + lh / 2))
    xdotool key ctrl+Home Right
    sleep 0.3
    copy_focused
}
xdotool key o
sleep 0.5
expect_eq "first name read as Windows-1252" \
    "$(awk 'BEGIN { RS = "\r\n"; FS = "\t" } NR == 3 { print $1 }' "$RUSSIAN_SOURCE" |
        iconv -f WINDOWS-1252 -t UTF-8)" "$(first_name)"
shot russian_as_1252
xdotool key alt+e
sleep 0.4
xdotool key a
sleep 0.5
expect_eq "first name read in the page found" "$(echo "$NAMES_WANTED" | head -n1)" "$(first_name)"
# Its French text has no place in Windows-1251: a refusal before any question, and nothing
# left unsaved.
xdotool key alt+l
sleep 0.3
xdotool key r
answer_box "Message Système" Return badge_refused
window_titled "Application Auto" >/dev/null && fail "the refused badge asked its question"
step_ok

step 12 "Ctrl+F, a text no name holds, Esc: what a screen reader hears"
first_name >/dev/null
HEARD=$(/usr/bin/python3 "$HERE/heard.py" ctrl+f z z z) || fail "AT-SPI could not be read"
echo "$HEARD" >"$OUT/heard_find.txt"
expect_eq "what a screen reader hears on Ctrl+F, z, z, z" \
    $'focus\tRechercher un artefact\ndescription\tRechercher un artefact\tAucun nom d\'artefact ne contient ce texte' \
    "$HEARD"
shot nothing_found
xdotool key Escape
sleep 0.3
expect_eq "the list's line after Esc" "$(echo "$NAMES_WANTED" | head -n1)" "$(copy_focused)"
step_ok

step 13 "close the window: the program ends within 2 s"
wait_active "$MAIN" || fail "the main window lost the focus"
CLOSE_START=$(now)
xdotool key alt+F4
ended=0
for _ in $(seq 40); do
    kill -0 "$APP_PID" 2>/dev/null || { ended=1; break; }
    sleep 0.05
done
CLOSE_TIME=$(($(now) - CLOSE_START))
if ((!ended)); then
    window_titled "Message système" >/dev/null && fail "closing with nothing unsaved asked a question"
    fail "the program still runs 2 s after its window closed"
fi
wait "$APP_PID"
status=$?
APP_PID=""
shot closed
grep -qE 'ERROR: AddressSanitizer|runtime error:' "$OUT/gildrake.log" &&
    fail "the sanitizers reported an error (see gildrake.log)"
expect_eq "exit status" 0 "$status"
echo "ended $(seconds "$CLOSE_TIME") s after Alt+F4"
# The work file is the only file the program writes: nothing in its folder, the game's
# folder, the user's home or the folder it was started in besides it.
others=$(cd "$WORK" && find . -type f ! -path ./archive.lod \
    ! -path "./${RUSSIAN#"$WORK"/}" \
    ! -path ./prog/gildrake ! -path ./game/ARTRAITS.TXT ! -path "./game/$(basename "$ARCHIVE")" \
    ! -path "./${WORK_FILE#"$WORK"/}" ! -path './home/.cache/*' ! -path './runtime/*' | sort)
if ((INSTALLED)); then
    # An installed copy never writes beside itself, whoever runs it.
    others+=$(find "$PROG" /usr -xdev -name '*Artraits*' 2>/dev/null)
fi
if [ -n "$others" ]; then
    mkdir -p "$OUT/unexpected"
    (cd "$WORK" && echo "$others" | while read -r f; do cp --parents "$f" "$OUT/unexpected/"; done)
    fault "the program wrote other files (copied to unexpected/): $(echo $others)"
fi
step_ok

summary
if ((FAULTS)); then
    echo "FAILED: $FAULTS fault(s) above" >&2
    exit 1
fi
echo "PASSED"
