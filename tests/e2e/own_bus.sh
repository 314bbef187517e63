# Sourced first by every script that starts an X server: runs the script again inside a
# session bus of its own, so that Qt never autolaunches one into HOME and no bus daemon
# (nor the accessibility bus it starts) outlives the script. The mark is dropped at once,
# so that a script this one starts gets its own bus too.
# The bus gets a runtime folder of its own as well: the accessibility bus puts its socket
# there, and without one every script's would be the same file under ~/.cache, taken over
# and removed by whichever test runs beside it.
if [ "${GILDRAKE_OWN_BUS:-}" != 1 ]; then
    command -v dbus-run-session >/dev/null ||
        { echo "missing tool: dbus-run-session (scripts/deps.sh)" >&2; exit 2; }
    own_runtime=$(mktemp -d "${TMPDIR:-/tmp}/gildrake-runtime.XXXXXX")
    env GILDRAKE_OWN_BUS=1 XDG_RUNTIME_DIR="$own_runtime" dbus-run-session -- "$0" "$@"
    status=$?
    rm -rf "$own_runtime"
    exit $status
fi
unset GILDRAKE_OWN_BUS
