#!/usr/bin/env bash
# The real program told to end (its own X server and window manager, mouse and keyboard
# through xdotool): with a stored line, SIGTERM, SIGHUP and SIGINT each leave a rescue work
# file with the working table's bytes, then end the program by that signal, a question on
# screen or not; with nothing unsaved the program just ends. Under a file size limit a save
# past it is refused with its message and the program lives on; a rescue past it is not
# written and the program ends all the same. The X server ending under the program (a
# crashed display server, a dropped remote session) leaves the same rescue file, a question
# on screen or not, after a save too, and none with nothing unsaved; a quit after Yes to the
# close question leaves none.
#
#   rescue.sh <gildrake binary> <output folder>
set -uo pipefail

. "$(dirname "$0")/own_bus.sh"
. "$(dirname "$0")/desktop.sh"

if [ $# -ne 2 ]; then
    echo "usage: $0 <gildrake binary> <output folder>" >&2
    exit 2
fi
BINARY=$(realpath "$1")
OUT=$(realpath -m "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
FIXTURE="$HERE/../fixtures/ARTRAITS.TXT"
CAPTION="Gildrake  (module de changement des Artefacts...) v1.1"
DIALOG_TITLE="Localisation du fichier à extraire..."
GOLD=8125
WAIT=15 # seconds for a window to come or go; the sanitizer build starts slowly

for tool in Xvfb openbox xdotool xwininfo xprop import convert awk; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/deps.sh)" >&2; exit 2; }
done

mkdir -p "$OUT"
rm -f "$OUT"/*.png "$OUT"/*.log
WORK=$(mktemp -d /tmp/gildrake-rescue.XXXXXX)
APP_PID=""
trap end_pass EXIT

CASE="start" FAULTS=0
shot() { import -window root "$OUT/${CASE// /_}_$1.png" 2>/dev/null; }
fail() {
    shot failure
    echo "FAIL ($CASE): $1" >&2
    [ -s "$LOG" ] && { echo "--- program output:" >&2; tail -n 20 "$LOG" >&2; }
    exit 1
}
expect_eq() { [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"; }

# ---- the X server and the window manager ---------------------------------------------
start_desktop "$OUT" || exit 1

# ---- helpers ---------------------------------------------------------------------------
# Designed controls (click_control), twips of the client area below the menu bar.
MENU_H=0
CMD_OFIC="4455 345 570 315"
CMD_CONSTRUCT="120 1080 1935 375"
LIST="120 1920 6210 2055"
CMD_PLUS="6360 1920 510 285"
CMD_MOINS="6360 2235 510 285"
TXT_NEWNAME="1740 4005 1980 285"
CMD_CREER="5160 6630 1695 405"
TXT_OR="1590 5820 1065 285"

# A button's caption is black when it is on, grey when not.
button_on() { # x y w h (twips)
    local file="$WORK/shot.png" x y d
    import -window "$MAIN" "$file" 2>/dev/null
    x=$(($(px "$1") + 3)) y=$(($(px "$2") + MENU_H + 3))
    d=$(convert "$file" -crop "$(($(px "$3") - 6))x$(($(px "$4") - 6))+$x+$y" \
        -colorspace Gray -format '%[fx:minima]' info:)
    awk -v d="$d" 'BEGIN { exit !(d < 0.25) }'
}

# An error message: its icon, at the box's left, is red (the information icon is blue).
has_error_icon() { # window
    local file="$WORK/box.png" redness
    import -window "$1" "$file" 2>/dev/null
    redness=$(convert "$file" -crop 60x80+0+0 -fx 'r - g' -format '%[fx:maxima]' info:)
    awk -v r="$redness" 'BEGIN { exit !(r > 0.5) }'
}

# The program from a folder of its own (where its work files go), the fixture constructed
# and its third line stored with a new gold cost.
start() { # [file size limit in KiB]
    PROG="$WORK/prog" GAME="$WORK/game"
    rm -rf "$PROG" "$GAME" "$WORK/home"
    mkdir -p "$PROG" "$GAME" "$WORK/home" "$WORK/runtime"
    chmod 700 "$WORK/runtime"
    cp "$BINARY" "$PROG/gildrake"
    cp "$FIXTURE" "$GAME/ARTRAITS.TXT"
    LOG="$OUT/${CASE// /_}.log"
    (
        cd "$WORK" || exit 1
        export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
        export XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb
        export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
        unset XDG_DATA_HOME
        [ $# -eq 1 ] && ulimit -f "$1"
        # A background job of a script ignores SIGINT unless told otherwise.
        exec env --default-signal=INT "$PROG/gildrake"
    ) >"$LOG" 2>&1 &
    APP_PID=$!
    local title
    title=$(wait_window "Form1") || fail "the title window never appeared"
    until_true is_active "$title" || fail "the title window never took the focus"
    xdotool key Return
    MAIN=$(wait_window "$CAPTION") || fail "no main window"
    until_true is_active "$MAIN" || fail "the main window never took the focus"
    sleep 0.3
    local h
    h=$(xwininfo -id "$MAIN" | awk '/^ *Height/ {print $NF}')
    MENU_H=$((h - 470))
}

construct_and_store() {
    click_control $CMD_OFIC
    local dialog
    dialog=$(wait_window "$DIALOG_TITLE") || fail "no file dialog"
    until_true is_active "$dialog" || fail "the file dialog never took the focus"
    xdotool key ctrl+a
    xdotool type --delay 5 "$GAME/ARTRAITS.TXT"
    sleep 0.3
    xdotool key Return
    until_true is_gone "$dialog" || fail "the file dialog did not close"
    sleep 0.3
    click_control $CMD_CONSTRUCT
    sleep 0.5
    # The third line from the top of the list, with the keyboard.
    click_control $LIST
    xdotool key ctrl+Home Down Down
    sleep 0.3
    click_control $TXT_OR
    xdotool key ctrl+a
    xdotool type "$GOLD"
    click_control $CMD_PLUS
    until_true button_on $CMD_MOINS || fail "\"C+\" did not store the line"
    shot stored
}

# Waits for the program's end after what is named and checks its exit status.
wait_end() { # what expected-status
    local status
    for _ in $(seq 200); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$APP_PID" 2>/dev/null && fail "the program still runs 10 s after $1"
    wait "$APP_PID" 2>/dev/null # bash would name the signal
    status=$?
    APP_PID=""
    expect_eq "exit status after $1" "$2" "$status"
    grep -qE 'ERROR: AddressSanitizer|runtime error:' "$LOG" &&
        fail "the sanitizers reported an error (see $LOG)"
}

# Sends the signal and waits for the program's end: its exit status is the shell's 128 + n.
end_by() { # signal-name
    local started=$(now)
    kill -s "$1" "$APP_PID"
    wait_end "SIG$1" $((128 + $(kill -l "$1")))
    echo "  ended by SIG$1 after $(($(now) - started)) ms"
}

# Ends the X server under the program and waits for the program's end: Qt's status 1 when
# the connection broke. The next case gets a desktop of its own.
lose_display() {
    local started=$(now)
    kill "$DESKTOP_XVFB_PID"
    wait_end "the X server's end" 1
    echo "  ended $(($(now) - started)) ms after the X server"
    stop_desktop
    grep -q "X11 connection broke" "$LOG" || fail "the program did not end by the lost display"
    start_desktop "$OUT" || exit 1
}

# Alt+F4 with a stored line: the close question comes and stays.
ask_to_close() {
    xdotool key --clearmodifiers alt+F4
    question=$(wait_window "Message système") || fail "Alt+F4 asked nothing"
    shot question
}

rescue_files() { (cd "$PROG" && ls -A | grep -v '^gildrake$'); }

# What the rescue must hold: the fixture with the third line as "C+" stores it, every slot
# column "x" where its box is ticked and a single space elsewhere.
EXPECTED="$WORK/expected.scp"
awk -v gold="$GOLD" 'BEGIN { RS = "\r\n"; FS = OFS = "\t"; ORS = "\r\n" }
    NR == 5 { $2 = gold; for (i = 3; i <= NF - 2; i++) $i = ($i == "x" ? "x" : " ") }
    { print }' "$FIXTURE" >"$EXPECTED"
cmp -s "$EXPECTED" "$FIXTURE" && { echo "the expected rescue equals the fixture" >&2; exit 1; }

check_rescued() {
    local files name
    files=$(rescue_files)
    [ "$(echo "$files" | grep -c .)" -eq 1 ] || fail "expected one rescue file, found: [$files]"
    name=$files
    [[ "$name" =~ ^\(TXT_secours-([0-9]{8}-[0-9]{6})\)_Artraits\.scp$ ]] ||
        fail "the rescue file is named $name"
    [[ ! "${BASH_REMATCH[1]}" < "$BEFORE" && ! "${BASH_REMATCH[1]}" > "$(date +%Y%m%d-%H%M%S)" ]] ||
        fail "the rescue file's time ${BASH_REMATCH[1]} is not the signal's"
    cp "$PROG/$name" "$OUT/${CASE// /_}.scp"
    cmp "$EXPECTED" "$PROG/$name" || fail "the rescue file's bytes differ from the stored table"
    grep -qF "« $PROG/$name »" "$LOG" || fail "the program did not say where the rescue file is"
    cmp -s "$FIXTURE" "$GAME/ARTRAITS.TXT" || fail "the game's file was changed"
}

# ---- the cases -------------------------------------------------------------------------
for signal in TERM HUP INT; do
    CASE="SIG$signal with a stored line"
    echo "== $CASE"
    start
    construct_and_store
    BEFORE=$(date +%Y%m%d-%H%M%S)
    end_by "$signal"
    check_rescued
done

CASE="SIGTERM with the close question on screen"
echo "== $CASE"
start
construct_and_store
ask_to_close
BEFORE=$(date +%Y%m%d-%H%M%S)
end_by TERM
check_rescued

CASE="SIGTERM with nothing unsaved"
echo "== $CASE"
start
end_by TERM
expect_eq "files beside the program" "" "$(rescue_files)"

CASE="a save past the file size limit"
echo "== $CASE"
start 4 # KiB: the table is 10 KB
construct_and_store
click_control $TXT_NEWNAME
xdotool type "Essai"
click_control $CMD_CREER
box=$(wait_window "Message système") || fail "the save showed no message"
until_true is_active "$box" || fail "the message never took the focus"
shot message
# Its text, "le fichier dépasse la taille permise", is the save's own (tst_tab_file).
has_error_icon "$box" || fail "the save's message is no error message"
xdotool key Return
until_true is_gone "$box" || fail "the message did not close"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended during the save"
expect_eq "files beside the program after the refused save" "" "$(rescue_files)"
# The rescue goes past the limit too: not written, and the program ends all the same.
end_by TERM
expect_eq "files beside the program after the refused rescue" "" "$(rescue_files)"
grep -q "n'a pas pu être enregistré" "$LOG" || fail "the program did not say the rescue failed"

for asked in "" "the close question on screen"; do
    CASE="the X server lost with ${asked:-a stored line}"
    echo "== $CASE"
    start
    construct_and_store
    [ -n "$asked" ] && ask_to_close
    BEFORE=$(date +%Y%m%d-%H%M%S)
    lose_display
    check_rescued
done

# The save made first leaves Qt and the program statics of its own, made after the rescue's
# function was registered: exit() destroys them before it runs.
CASE="the X server lost after a save and a new change"
echo "== $CASE"
start
construct_and_store
click_control $TXT_NEWNAME
xdotool type "Essai"
click_control $CMD_CREER
answer_box "Message système" Return saved
NORMAL="$WORK/normal.scp"
mv "$PROG/(TXT_Essai)_Artraits.scp" "$NORMAL" || fail "the save wrote no work file"
cmp "$EXPECTED" "$NORMAL" || fail "the saved work file's bytes differ from the stored table"
# Another gold cost stored, then the first again: the bytes of the save, with changes unsaved.
for gold in 7 "$GOLD"; do
    click_control $TXT_OR
    xdotool key ctrl+a
    xdotool type "$gold"
    click_control $CMD_PLUS
    sleep 0.5
done
shot changed
BEFORE=$(date +%Y%m%d-%H%M%S)
lose_display
check_rescued
cmp "$NORMAL" "$PROG"/\(TXT_secours-*\)_Artraits.scp || fail "the rescue differs from the save"

CASE="the X server lost with nothing unsaved"
echo "== $CASE"
start
lose_display
expect_eq "files beside the program" "" "$(rescue_files)"

CASE="a quit after Yes to the close question"
echo "== $CASE"
start
construct_and_store
ask_to_close
until_true is_active "$question" || fail "the close question never took the focus"
# No is the default button: Tab goes to Yes, Space presses it.
xdotool key Tab space
wait_end Yes 0
expect_eq "files beside the program" "" "$(rescue_files)"

echo "PASSED"
