#!/usr/bin/env bash
# One player's pass, the same keys and clicks on the Linux program and on the Windows one
# under Wine, so that their work files can be compared byte for byte: title window,
# "...", the fixture typed into the file dialog, "Construction...", the third line, its
# first slot, the gold, "C+", the ambidexterity AutoMod, a name, "Création du fichier".
# The Linux program and the portable copy reach the filled list from the keyboard alone
# (Tab, Return), the installed copy with clicks; after each dialog and message box the main
# window must be active again without being asked.
#
#   player_pass.sh linux   <gildrake>      <output folder>
#   player_pass.sh wine    <gildrake.exe>  <output folder>   a portable copy
#   player_pass.sh setup   <setup.exe>     <output folder>   installed, then uninstalled
#
# Leaves the work file as <output folder>/work_file.scp and screenshots beside it.
set -uo pipefail
. "$(dirname "$0")/../e2e/own_bus.sh"
. "$(dirname "$0")/../e2e/desktop.sh"

MODE=${1:?linux, wine or setup}
PROGRAM=$(realpath "${2:?the program}")
OUT=$(realpath -m "${3:?output folder}")
HERE=$(cd "$(dirname "$0")" && pwd)
FIXTURE="$HERE/../fixtures/ARTRAITS.TXT"
CAPTION="Gildrake  (module de changement des Artefacts...) v1.1"
DIALOG_TITLE="Localisation du fichier à extraire..."
WORK_NAME="Mon essai"
WAIT=${GILDRAKE_WAIT:-40} # seconds for a window under Wine on a busy machine

mkdir -p "$OUT"
rm -f "$OUT"/*.png "$OUT/work_file.scp"
WORK=$(mktemp -d /tmp/gildrake-player.XXXXXX)
APP_PID=""
cleanup() {
    [ "$MODE" != linux ] && WINEPREFIX="$WORK/wine" wineserver -k 2>/dev/null
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
    stop_desktop
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
STEP="start"
fail() {
    echo "player pass ($MODE): FAILED at '$STEP': $*" >&2
    import -window root "$OUT/failure.png" 2>/dev/null
    [ -s "$WORK/app.log" ] && tail -n 30 "$WORK/app.log" >&2
    exit 1
}
shot() { import -window root "$OUT/$1.png" || fail "screenshot $1"; }

# ---- the desktop: X server, window manager, and for Windows a Wine prefix ----------------
start_desktop "$WORK" || fail "no desktop to show the program on"

GAME="$WORK/game"
mkdir -p "$GAME" "$WORK/home"
cp "$FIXTURE" "$GAME/ARTRAITS.TXT"
if [ "$MODE" = linux ]; then
    GAME_PATH="$GAME/ARTRAITS.TXT"
    mkdir -p "$WORK/prog"
    cp "$PROGRAM" "$WORK/prog/gildrake"
    START=("$WORK/prog/gildrake")
    WORK_FOLDER="$WORK/prog"
else
    command -v wine >/dev/null || fail "wine is not installed (scripts/deps.sh)"
    export WINEPREFIX="$WORK/wine" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml='
    STEP="Wine prefix"
    wineboot -i >"$WORK/wineboot.log" 2>&1 || fail "wineboot"
    # Windows 10 and 11 smooth fonts (ClearType) unless told not to; a new Wine prefix does
    # not, and drops thin stems of small text that no player's screen would lose.
    wine reg add 'HKCU\Control Panel\Desktop' /v FontSmoothing /t REG_SZ /d 2 /f >/dev/null 2>&1
    wine reg add 'HKCU\Control Panel\Desktop' /v FontSmoothingType /t REG_DWORD /d 2 /f \
        >/dev/null 2>&1
    wineserver -w
    GAME_PATH="Z:$(echo "$GAME/ARTRAITS.TXT" | tr / '\\')"
    APPDATA_UNIX="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming"
    if [ "$MODE" = wine ]; then
        mkdir -p "$WORK/prog"
        cp "$PROGRAM" "$WORK/prog/gildrake.exe"
        START=(wine "$WORK/prog/gildrake.exe")
        WORK_FOLDER="$WORK/prog"
    else
        STEP="silent install"
        wine "$PROGRAM" /S >"$WORK/setup.log" 2>&1 || fail "the installer failed"
        wineserver -w
        INSTDIR="$WINEPREFIX/drive_c/Program Files/Gildrake"
        for f in gildrake.exe installed desinstaller.exe LISEZMOI.txt LICENSE.txt; do
            [ -f "$INSTDIR/$f" ] || fail "the installer did not put $f in Program Files"
        done
        MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Gildrake.lnk"
        [ -f "$MENU" ] || fail "no Start-menu shortcut"
        UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gildrake'
        wine reg query "$UNINSTALL_KEY" /v UninstallString 2>/dev/null | grep -q desinstaller ||
            fail "not listed among the installed applications"
        START=(wine "C:\\Program Files\\Gildrake\\gildrake.exe")
        WORK_FOLDER="$APPDATA_UNIX/gildrake"
    fi
fi
WORK_FILE="$WORK_FOLDER/(TXT_$WORK_NAME)_Artraits.scp"

# ---- helpers -----------------------------------------------------------------------------
# Windows of Wine's processes carry no useful pid: they are found by their exact title.
window_titled() {
    local w
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" == "$1" ] && { echo "$w"; return 0; }
    done
    return 1
}
# Wine's windows may need asking before they take the focus, and its program a moment after
# each click and before each box is answered.
is_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ] && return 0
    xdotool windowactivate "$1" 2>/dev/null
    sleep 0.15
    return 1
}
SETTLE=0.3
# A player without a mouse: Tab and Return up to the filled list.
KEYS=$([ "$MODE" = setup ] && echo no || echo yes)
# Designed controls (click_control), twips of the client area below the menu bar.
MENU_H=0
CMD_OFIC="4455 345 570 315"
CMD_CONSTRUCT="120 1080 1935 375"
LIST="120 1920 6210 2055"
SLOTS="240 4590 6495 1185"
CMD_PLUS="6360 1920 510 285"
TXT_NEWNAME="1740 4005 1980 285"
CMD_CREER="5160 6630 1695 405"
TXT_OR="1590 5820 1065 285"

# After a modal window, with nobody activating anything, the keys go to the main window.
back_on_main() { # what closed
    WAIT=10 until_true sh -c '[ "$(xdotool getactivewindow 2>/dev/null)" = "$0" ]' "$MAIN" ||
        fail "the main window is not active after $1 (active: $(active_window_named))"
}
active_window_named() {
    local w
    w=$(xdotool getactivewindow 2>/dev/null) || { echo none; return; }
    echo "$w, $(xdotool getwindowname "$w" 2>/dev/null || echo "a window that is gone")"
}

# Rows drawn in the list, as editing_pass.sh counts them: a pixel column left of the scroll
# bar, where no text reaches; the header is the first non-white run, each row a white run
# after it. An empty list is one white run.
list_rows() { # screenshot
    local x y
    read -r lx ly lw lh <<<"$LIST"
    x=$(xwininfo -id "$MAIN" | awk '/Absolute upper-left X/ {print $NF}')
    y=$(xwininfo -id "$MAIN" | awk '/Absolute upper-left Y/ {print $NF}')
    x=$((x + $(px $((lx + lw))) - 30)) y=$((y + MENU_H + $(px "$ly") + 1))
    convert "$1" -crop "1x$(($(px "$lh") - 2))+$x+$y" -depth 8 txt:- | awk '
        NR > 1 {
            split(substr($2, 2), c, ","); white = (c[1] >= 245 && c[2] >= 245 && c[3] >= 245)
            if (!white) { if (inrow) { rows++; inrow = 0 } seen = 1 }
            else if (seen && !inrow) inrow = 1
        }
        END { print rows + inrow }'
}

# ---- the pass ----------------------------------------------------------------------------
STEP="title window"
(cd "$WORK" && HOME="$WORK/home" exec "${START[@]}") >"$WORK/app.log" 2>&1 &
APP_PID=$!
TITLE=$(wait_window "Form1") || fail "the title window never appeared"
sleep 1
shot title_window
wait_active "$TITLE" || fail "the title window never took the focus"
xdotool key Return

STEP="main window"
MAIN=$(wait_window "$CAPTION") || fail "no main window captioned \"$CAPTION\""
wait_gone "$TITLE" || fail "the title window stayed"
wait_active "$MAIN" || fail "the main window never took the focus"
sleep 0.5
MENU_H=$(($(xwininfo -id "$MAIN" | awk '/^ *Height/ {print $NF}') - 470))
shot main_window

if [ "$KEYS" = yes ]; then
    # The focus starts in the path box; "..." is next.
    STEP="the file dialog, from the keyboard"
    xdotool key Tab Return
else
    STEP="the file dialog"
    click_control $CMD_OFIC
fi
DIALOG=$(wait_window "$DIALOG_TITLE") || fail "no file dialog titled \"$DIALOG_TITLE\""
wait_active "$DIALOG" || fail "the file dialog never took the focus"
sleep 1
xdotool key ctrl+a
xdotool type --delay 10 "$GAME_PATH"
sleep 0.5
shot file_dialog
# The dialog closes on the press. Return is held until the main window is active, as by a
# finger: a release while no window has the focus reaches none of Wine's, which then takes
# the next Return for the key held on (an auto-repeat, which buttons ignore).
xdotool keydown Return
wait_gone "$DIALOG" || fail "the file dialog did not close on Return"
back_on_main "the file dialog"
xdotool keyup Return
sleep 0.5

STEP="construction"
shot list_empty
[ "$(list_rows "$OUT/list_empty.png")" -le 1 ] || fail "the list has rows before \"Construction...\""
if [ "$KEYS" = yes ]; then
    # The focus is back on "...": "Construction..." is next.
    STEP="construction, from the keyboard"
    xdotool key Tab Return
else
    click_control $CMD_CONSTRUCT
fi
for _ in $(seq $((WAIT * 2))); do
    shot list_built
    [ "$(list_rows "$OUT/list_built.png")" -ge 3 ] && break
    sleep 0.5
done
[ "$(list_rows "$OUT/list_built.png")" -ge 3 ] ||
    fail "the list shows fewer than three lines after \"Construction...\""

STEP="the third line"
# The first line lies just below the list's header: a click there, then Down twice.
read -r lx ly lw lh <<<"$LIST"
xdotool mousemove --window "$MAIN" $(px $((lx + lw / 2))) $(($(px "$ly") + MENU_H + 28)) click 1
sleep 0.3
xdotool key Down Down
sleep 0.5

STEP="a slot, the gold, C+"
read -r sx sy sw sh <<<"$SLOTS"
xdotool mousemove --window "$MAIN" $(($(px "$sx") + 8)) $(($(px "$sy") + MENU_H + 28)) click 1
sleep 0.3
click_control $TXT_OR
xdotool key ctrl+a
xdotool type --delay 10 "8125"
click_control $CMD_PLUS
sleep 0.3
shot stored_line

STEP="the ambidexterity AutoMod"
xdotool key alt+l
sleep 0.5
xdotool key l
answer_box "Application Auto" Return automod_question
answer_box "Message Système" Return automod_done
back_on_main "the AutoMod's message"

STEP="the save"
click_control $TXT_NEWNAME
xdotool key ctrl+a
xdotool type --delay 10 "$WORK_NAME"
click_control $CMD_CREER
answer_box "Message système" Return save_message
back_on_main "the save's message"
sleep 0.5
shot main_window_edited
[ -f "$WORK_FILE" ] || fail "no work file at $WORK_FILE: $(find "$WORK" -name '*.scp')"
cp "$WORK_FILE" "$OUT/work_file.scp"

if [ "$MODE" = setup ]; then
    STEP="uninstall"
    kill "$APP_PID" 2>/dev/null
    wineserver -k 2>/dev/null
    wine "$INSTDIR/desinstaller.exe" /S >"$WORK/uninstall.log" 2>&1
    # The uninstaller runs on from a copy of itself; wait until it is done.
    for _ in $(seq 300); do
        [ ! -e "$INSTDIR" ] && [ ! -e "$MENU" ] && break
        sleep 0.1
    done
    wineserver -w
    [ ! -e "$INSTDIR" ] || fail "left behind: $(find "$INSTDIR")"
    [ ! -e "$MENU" ] || fail "the Start-menu shortcut is left behind"
    ! wine reg query "$UNINSTALL_KEY" >/dev/null 2>&1 || fail "still listed as installed"
    [ -f "$WORK_FILE" ] || fail "the uninstaller took the player's work file"
fi
echo "player pass ($MODE): ok, $(stat -c %s "$OUT/work_file.scp") bytes saved"
