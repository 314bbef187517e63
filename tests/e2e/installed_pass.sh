#!/usr/bin/env bash
# Installs the Debian package on this machine, runs the player's editing pass on the
# installed /usr/bin/gildrake (its work file must land in the data folder of a temporary
# HOME, and nothing under /usr), then removes the package again.
#
#   installed_pass.sh <package .deb> <output folder>
#
# Needs root or password-less sudo; says so and skips without either.
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 <package .deb> <output folder>" >&2
    exit 2
fi
DEB=$(realpath "$1")
OUT=$(realpath -m "$2")
HERE=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -eq 0 ]; then
    SUDO=()
elif sudo -n true 2>/dev/null; then
    SUDO=(sudo -n)
else
    echo "SKIPPED: installing the package needs root or password-less sudo"
    exit 0
fi
[ -f "$DEB" ] || { echo "no package at $DEB" >&2; exit 2; }
mkdir -p "$OUT"

# Two runs on one machine must not install and remove under each other.
exec {LOCK}>/tmp/gildrake-installed-pass.lock
flock -w 600 "$LOCK" || { echo "another run held the package lock for 10 minutes" >&2; exit 1; }

APT=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)
WORK=$(mktemp -d /tmp/gildrake-package.XXXXXX)
chmod 755 "$WORK"
cp "$DEB" "$WORK/" # apt reads local packages as its own unprivileged user
chmod 644 "$WORK/$(basename "$DEB")"

remove() {
    "${APT[@]}" purge gildrake >"$OUT/apt-remove.log" 2>&1 ||
        echo "could not remove the package (see $OUT/apt-remove.log)" >&2
    rm -rf "$WORK"
}
trap remove EXIT

dpkg-query -W -f='${Status}' gildrake 2>/dev/null | grep -q "install ok installed" &&
    echo "note: gildrake was installed already; this run replaces it and removes it"
echo "== installing $(basename "$DEB")"
if ! "${APT[@]}" install "$WORK/$(basename "$DEB")" >"$OUT/apt-install.log" 2>&1; then
    tail -n 20 "$OUT/apt-install.log" >&2
    echo "FAIL: the package did not install" >&2
    exit 1
fi
dpkg-query -L gildrake | sort >"$OUT/installed-files.txt"
[ -x /usr/bin/gildrake ] || { echo "FAIL: no /usr/bin/gildrake after the install" >&2; exit 1; }

echo "== the editing pass on /usr/bin/gildrake"
timeout 300 "$HERE/editing_pass.sh" /usr/bin/gildrake "$OUT/pass" --installed
status=$?

echo "== removing the package"
trap - EXIT
remove
if [ -e /usr/bin/gildrake ]; then
    echo "FAIL: /usr/bin/gildrake is still there after the removal" >&2
    exit 1
fi
[ $status -eq 0 ] && echo "installed pass: PASSED"
exit $status
