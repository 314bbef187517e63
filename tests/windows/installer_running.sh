#!/usr/bin/env bash
# The installer and the uninstaller while a Gildrake runs (the portable copy, started from
# its own folder), under Wine:
# - /S waits, ends with error level 2, installs nothing and leaves its line in
#   %TEMP%\gildrake-installation.log;
# - interactively, a page asks to close Gildrake and stays on Réessayer until it is closed,
#   then the installation goes on from the keyboard, the desktop shortcut ticked;
# - the uninstaller likewise (/S, then interactively), and it removes the shortcut.
#
#   installer_running.sh <gildrake.exe> <setup.exe> <output folder for the screenshots>
set -uo pipefail
. "$(dirname "$0")/../e2e/own_bus.sh"
. "$(dirname "$0")/../e2e/desktop.sh"

PORTABLE=$(realpath "${1:?gildrake.exe}")
SETUP=$(realpath "${2:?setup.exe}")
OUT=$(realpath -m "${3:?output folder}")
WAIT=${GILDRAKE_WAIT:-40}
SHOTS=${GILDRAKE_SHOTS:-} # a folder that also takes the running-copy pages, when set

mkdir -p "$OUT"
rm -f "$OUT"/*.png
WORK=$(mktemp -d /tmp/gildrake-installer.XXXXXX)
cleanup() {
    WINEPREFIX="$WORK/wine" wineserver -k 2>/dev/null
    stop_desktop
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
STEP="start"
fail() {
    echo "installer with a running copy: FAILED at '$STEP': $*" >&2
    import -window root "$OUT/failure.png" 2>/dev/null
    exit 1
}
shot() {
    import -window root "$OUT/$1.png" || fail "screenshot $1"
    [ -z "$SHOTS" ] || cp "$OUT/$1.png" "$SHOTS/win_$1.png"
}
# Windows of Wine's processes carry no useful pid: they are found by their exact title.
window_titled() {
    local w
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" == "$1" ] && { echo "$w"; return 0; }
    done
    return 1
}
is_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ] && return 0
    xdotool windowactivate "$1" 2>/dev/null
    sleep 0.15
    return 1
}
# The same screen, pixel for pixel, as an earlier screenshot.
same_screen() { # screenshot-name
    import -window root "$WORK/now.png" &&
        [ "$(compare -metric AE "$OUT/$1.png" "$WORK/now.png" null: 2>&1)" = 0 ]
}
# The screen unchanged for a second: a page that has come and stays. On a loaded host the
# last file is on disk well before the progress page gives way to the finish page, and
# keys sent then are lost on its disabled buttons.
screen_still() {
    local end=$(($(now) + WAIT * 1000))
    import -window root "$WORK/still.png" || return 1
    while (($(now) < end)); do
        sleep 1
        import -window root "$WORK/now.png" || return 1
        [ "$(compare -metric AE "$WORK/still.png" "$WORK/now.png" null: 2>&1)" = 0 ] && return 0
        mv "$WORK/now.png" "$WORK/still.png"
    done
    return 1
}

start_desktop "$WORK" || fail "no desktop"
export WINEPREFIX="$WORK/wine" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml='
STEP="Wine prefix"
wineboot -i >"$WORK/wineboot.log" 2>&1 || fail "wineboot"
wineserver -w
C="$WINEPREFIX/drive_c"
INSTDIR="$C/Program Files/Gildrake"
DESKTOP_LINK="$C/users/Public/Desktop/Gildrake.lnk"
LOG="$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')")/gildrake-installation.log"
INSTALLER_CAPTION="Installation de Gildrake 1.1"
UNINSTALLER_CAPTION="Désinstallation de Gildrake 1.1"

start_portable() {
    mkdir -p "$C/Jeux/Gildrake"
    cp "$PORTABLE" "$C/Jeux/Gildrake/gildrake.exe"
    (cd "$C/Jeux/Gildrake" && exec wine gildrake.exe) >"$WORK/portable.log" 2>&1 &
    wait_window "Form1" >/dev/null || fail "the portable copy never showed its title window"
}
stop_portable() {
    wine taskkill /F /IM gildrake.exe >/dev/null 2>&1
    until_true sh -c '! xdotool search --name "^Form1$" >/dev/null 2>&1' ||
        fail "the portable copy did not end"
    sleep 1
}
log_lines() { [ -f "$LOG" ] && iconv -f UTF-16 -t UTF-8 "$LOG" | tr -d '\r' | grep -c "$1"; }
# Runs /S and checks it refused: error level 2 after its wait, its line, nothing changed.
refused_silently() { # what ("installation" or "désinstallation") command...
    local what=$1 before after start status
    shift
    before=$(log_lines "$what abandonnée" || true)
    start=$(now)
    "$@" >>"$WORK/silent.log" 2>&1
    status=$?
    [ "$status" = 2 ] || fail "/S ended with error level $status, not 2"
    (($(now) - start >= 4000)) || fail "/S did not wait for the copy to close"
    after=$(log_lines "$what abandonnée" || true)
    [ "${after:-0}" = $((${before:-0} + 1)) ] || fail "no new line in $LOG"
}

# ---- the installer ----------------------------------------------------------------------
STEP="silent install while a copy runs"
start_portable
refused_silently installation wine "$SETUP" /S
[ ! -e "$INSTDIR" ] || fail "/S installed while Gildrake ran: $(find "$INSTDIR")"

STEP="interactive install while a copy runs"
wine "$SETUP" >"$WORK/setup.log" 2>&1 &
SETUP_PID=$!
WIZARD=$(wait_window "$INSTALLER_CAPTION") || fail "no window captioned \"$INSTALLER_CAPTION\""
wait_active "$WIZARD" || fail "the installer never took the focus"
sleep 1
shot installer_running_copy
xdotool key Return # Réessayer, the copy still open
sleep 1.5
same_screen installer_running_copy || fail "the page did not stay while Gildrake ran"
stop_portable
wait_active "$WIZARD" || fail "the installer lost the focus"
xdotool key Return # Réessayer
sleep 1.5
! same_screen installer_running_copy || fail "Réessayer did not go on once Gildrake was closed"
shot installer_welcome
xdotool key Return # the licence
sleep 1
xdotool key Return # J'accepte: the components
sleep 1
shot installer_components
# The list has the focus: the program (always installed), then the desktop shortcut.
xdotool key Down space
sleep 0.5
shot installer_components_desktop
xdotool key Return # the folder
sleep 1
xdotool key Return # Installer
until_true test -f "$INSTDIR/gildrake.exe" || fail "nothing installed"
# The desktop shortcut is the installation's last step.
until_true test -f "$DESKTOP_LINK" || fail "no desktop shortcut, though ticked"
screen_still || fail "the installer's pages never settled"
wait_active "$WIZARD" || fail "the installer lost the focus at its end"
shot installer_finish
# The finish page offers to start Gildrake: not now.
xdotool key space Return
wait_gone "$WIZARD" || fail "the installer did not close"
wait "$SETUP_PID"

# ---- the uninstaller --------------------------------------------------------------------
STEP="silent uninstall while a copy runs"
start_portable
# Run in place (_?=) so that its error level is its own, not that of the copy it starts.
# _?= takes the rest of the line, unquoted, which a batch file passes as it is.
printf '%s\r\n' '@"C:\Program Files\Gildrake\desinstaller.exe" /S _?=C:\Program Files\Gildrake' \
    '@exit /b %ERRORLEVEL%' >"$C/desinstaller-s.bat"
refused_silently désinstallation wine cmd /c 'C:\desinstaller-s.bat'
[ -f "$INSTDIR/gildrake.exe" ] && [ -f "$DESKTOP_LINK" ] || fail "/S removed files while Gildrake ran"

STEP="interactive uninstall while a copy runs"
wine "$INSTDIR/desinstaller.exe" >"$WORK/uninstall.log" 2>&1 &
UNWIZARD=$(wait_window "$UNINSTALLER_CAPTION") || fail "no window captioned \"$UNINSTALLER_CAPTION\""
wait_active "$UNWIZARD" || fail "the uninstaller never took the focus"
sleep 1
shot uninstaller_running_copy
xdotool key Return
sleep 1.5
same_screen uninstaller_running_copy || fail "the page did not stay while Gildrake ran"
stop_portable
wait_active "$UNWIZARD" || fail "the uninstaller lost the focus"
xdotool key Return # Réessayer: the confirmation
sleep 1.5
screen_still || fail "the uninstaller's confirmation never settled"
xdotool key Return # Désinstaller
until_true test ! -e "$INSTDIR/gildrake.exe" || fail "nothing uninstalled"
until_true test ! -e "$INSTDIR" || fail "left behind: $(find "$INSTDIR")"
screen_still || fail "the uninstaller's pages never settled"
wait_active "$UNWIZARD" || fail "the uninstaller lost the focus at its end"
shot uninstaller_finish
xdotool key Return # Fermer
wait_gone "$UNWIZARD" || fail "the uninstaller did not close"
wineserver -w
[ ! -e "$DESKTOP_LINK" ] || fail "the desktop shortcut is left behind"
[ ! -e "$INSTDIR" ] || fail "left behind: $(find "$INSTDIR")"
echo "installer with a running copy: ok; the lines /S left in %TEMP%\\gildrake-installation.log:"
iconv -f UTF-16 -t UTF-8 "$LOG" | tr -d '\r'
