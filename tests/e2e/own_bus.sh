# Sourced first by every script that starts an X server: runs the script again inside a
# session bus of its own, so that Qt never autolaunches one into HOME and no bus daemon
# (nor the accessibility bus it starts) outlives the script. The mark is dropped at once,
# so that a script this one starts gets its own bus too.
if [ "${GILDRAKE_OWN_BUS:-}" != 1 ]; then
    command -v dbus-run-session >/dev/null ||
        { echo "missing tool: dbus-run-session (scripts/deps.sh)" >&2; exit 2; }
    exec env GILDRAKE_OWN_BUS=1 dbus-run-session -- "$0" "$@"
fi
unset GILDRAKE_OWN_BUS
