# Sourced by scripts/run and scripts/test: installs the Debian packages the build needs,
# and does nothing when they are all there already.
GILDRAKE_PACKAGES="cmake ninja-build g++ qt6-base-dev qt6-base-private-dev qt6-base-dev-tools libgl-dev zlib1g-dev
  libuchardet-dev libdeflate-dev libbenchmark-dev clang libclang-rt-14-dev clang-format fonts-dejavu-core fonts-liberation
  qt6-translations-l10n
  xvfb xauth xdotool imagemagick openbox x11-utils xclip libx11-dev libxext-dev
  dbus at-spi2-core python3-pyatspi
  dpkg-dev appstream desktop-file-utils lintian"

# What scripts/build-windows needs beyond them: the cross compiler, Wine for the tests,
# NSIS for the installer, wrestool (icoutils) to read the .exe's resources back, and the
# sources of Debian's Qt, uchardet and libdeflate (apt-get source).
GILDRAKE_WINDOWS_PACKAGES="mingw-w64 g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
  nsis zip dpkg-dev xz-utils qt6-base-dev-tools qt6-translations-l10n fonts-liberation icoutils"

gildrake_install_windows_deps() {
    GILDRAKE_PACKAGES=$GILDRAKE_WINDOWS_PACKAGES gildrake_install_deps
}

gildrake_install_deps() {
    local missing=()
    for p in $GILDRAKE_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}
