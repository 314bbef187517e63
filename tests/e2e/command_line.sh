#!/usr/bin/env bash
# The real binary's command line: --help and --version answer without a display, anything
# else but one path is refused with status 2, and one path lands in the path box once the
# title window has been opened, as a chosen file would.
# Usage: command_line.sh PATH_TO_GILDRAKE OUTPUT_FOLDER
set -uo pipefail
. "$(dirname "$0")/own_bus.sh"
. "$(dirname "$0")/desktop.sh"

binary=$(realpath "${1:?path of the gildrake binary}")
out=$(realpath -m "${2:?output folder}")
mkdir -p "$out"
WORK=$(mktemp -d)
WAIT=20
APP_PID=""
trap end_pass EXIT
fail() {
    echo "command_line: FAILED: $*" >&2
    exit 1
}

for tool in Xvfb openbox xdotool xclip; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done

# run ARGS...: the binary with no display at all; sets status, stdout and stderr.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary" "$@" \
        >"$WORK/stdout" 2>"$WORK/stderr"
    status=$?
    stdout=$(cat "$WORK/stdout")
    stderr=$(cat "$WORK/stderr")
}

run --help
[ "$status" -eq 0 ] || fail "--help ended with status $status: $stderr"
grep -q '^Utilisation : gildrake \[FICHIER\]$' <<<"$stdout" || fail "--help printed: $stdout"
[ -z "$stderr" ] || fail "--help wrote on the standard error: $stderr"

run --version
[ "$status" -eq 0 ] || fail "--version ended with status $status: $stderr"
[ "$stdout" = "gildrake 1.1" ] || fail "--version printed: $stdout"

for refused in "--verbose" "-style Fusion" "a.txt b.txt"; do
    # shellcheck disable=SC2086 # the words are the arguments
    run $refused
    [ "$status" -eq 2 ] || fail "'$refused' ended with status $status"
    [ -z "$stdout" ] || fail "'$refused' wrote on the standard output: $stdout"
    grep -q '^Utilisation : gildrake \[FICHIER\]$' <<<"$stderr" ||
        fail "'$refused' gave no usage: $stderr"
done

# One table, named relative to the folder the program starts in, with a blank and accents.
start_desktop "$WORK" || fail "no desktop to show the program on"
mkdir -p "$WORK/Données du jeu"
cp "$(dirname "$0")/../fixtures/ARTRAITS.TXT" "$WORK/Données du jeu/Artraits.txt"
(cd "$WORK" && exec env -u QT_QPA_PLATFORM ASAN_OPTIONS=detect_leaks=0 \
    "$binary" "Données du jeu/Artraits.txt" >"$out/gildrake.log" 2>&1) &
APP_PID=$!
title=$(wait_window Form1) || fail "no title window"
wait_active "$title" || fail "the title window never took the focus"
xdotool key Return
main=$(wait_window 'Gildrake  (module de changement des Artefacts...) v1.1') ||
    fail "no main window after Return"
wait_active "$main" || fail "the main window never took the focus"
# The focus starts in the path box.
printf '%s' sentinel | xclip -selection clipboard -i
xdotool key ctrl+a ctrl+c
until_true sh -c '[ "$(timeout 2 xclip -selection clipboard -o)" != sentinel ]' ||
    fail "nothing was copied from the path box"
box=$(timeout 2 xclip -selection clipboard -o)
[ "$box" = "$WORK/Données du jeu/Artraits.txt" ] || fail "the path box holds [$box]"
echo "command_line: passed"
