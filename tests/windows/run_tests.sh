#!/usr/bin/env bash
# The Windows program's tests, after scripts/build-windows: the layers' Qt Test programs
# under Wine on an X server of their own, then the player's pass on the Linux program and
# on the Windows one (portable, then installed and uninstalled), whose work files must be
# the same bytes, and the installer and the uninstaller with a copy running.
#   run_tests.sh <Linux gildrake> <build-windows folder>
set -euo pipefail
linux=$(realpath "$1")
out=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
jobs=${GILDRAKE_JOBS:-$(nproc)}

work=$(mktemp -d /tmp/gildrake-wine.XXXXXX)
cleanup() {
    WINEPREFIX="$work/wine" wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "-- every resource of gildrake.exe is French (1036)"
resources=$(wrestool -l "$out/Gildrake-1.1/gildrake.exe")
echo "$resources"
[ -n "$resources" ] || { echo "no resource in gildrake.exe" >&2; exit 1; }
! grep -v -- '--language=1036 ' <<<"$resources" ||
    { echo "resources above are not tagged French (1036)" >&2; exit 1; }

echo "-- the layers' Qt Test programs under Wine, each on an X server of its own"
# No Mono or Gecko installer may wait for a network that is not there.
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml='
wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
(cd "$out/build" && ctest --output-on-failure -j "$jobs")
wineserver -k || true
unset WINEPREFIX

echo "-- a player's pass: Linux, Windows portable, Windows installed"
"$here/player_pass.sh" linux "$linux" "$out/pass-linux"
"$here/player_pass.sh" wine "$out/Gildrake-1.1/gildrake.exe" "$out/pass-wine"
"$here/player_pass.sh" setup "$out/Gildrake-1.1-setup.exe" "$out/pass-setup"
echo "-- the installer and the uninstaller while the portable copy runs; the desktop shortcut"
"$here/installer_running.sh" "$out/Gildrake-1.1/gildrake.exe" "$out/Gildrake-1.1-setup.exe" \
    "$out/installer"
for mode in wine setup; do
    cmp "$out/pass-linux/work_file.scp" "$out/pass-$mode/work_file.scp" ||
        { echo "the Windows program ($mode) saved other bytes than the Linux one" >&2; exit 1; }
done
echo "-- the Windows program saved the same $(stat -c %s "$out/pass-linux/work_file.scp") bytes as the Linux one"
