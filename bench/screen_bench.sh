#!/usr/bin/env bash
# Runs gildrake_screen_bench on an X server of its own, under openbox and on a session bus of
# its own, as the end-to-end tests do.
# Usage: screen_bench.sh BENCH_FOLDER [ARGUMENTS OF gildrake_screen_bench...]
#   BENCH_FOLDER holds gildrake_screen_bench and gildrake_window_peer (build/bench); without
#   NAME=PROGRAM arguments the program measured is build/gildrake beside it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/own_bus.sh"
. "$here/../tests/e2e/desktop.sh"

folder=${1:?folder of gildrake_screen_bench}
shift
logs=$(mktemp -d)
trap 'stop_desktop; rm -rf "$logs"' EXIT
start_desktop "$logs" || exit 1

args=("$@")
if ! printf '%s\n' "${args[@]}" | grep -q '='; then
    args+=("gildrake=$folder/../gildrake")
fi
env -u QT_QPA_PLATFORM "$folder/gildrake_screen_bench" --peer "$folder/gildrake_window_peer" \
    --picture "$here/../resources/title.jpg" "${args[@]}"
