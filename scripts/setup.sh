#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages that zarn needs to build, test and run.
# As root it installs what is missing; otherwise it prints the exact apt-get line.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang clang-format libclang-rt-14-dev
    # Compiles each unchanged file once across the default, sanitizer and fuzz builds and
    # across checkouts of the same machine.
    ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev nlohmann-json3-dev libjpeg-dev
    # The History window's charts, and SVG for their export and for zarnctl archive trend --plot.
    qt6-charts-dev qt6-svg-dev
    # Qt Charts' CMake files need Qt OpenGL's, which qt6-charts-dev does not bring in.
    libqt6opengl6-dev
    # The inspection archive: SQLite and PostgreSQL client libraries, and the server that the
    # archive tests start a private cluster of; libcrypto's SHA-256 for the content hash and
    # ICU's Unicode case folding for the searched keys.
    libsqlite3-dev libpq-dev postgresql libssl-dev libicu-dev
    python3 fonts-dejavu-core xvfb xauth
    cups printer-driver-cups-pdf poppler-utils
    # The PNG icons, rendered from their SVGs at build time; Qt's own translations of its
    # dialogs (file, print, colour) in the language in use.
    librsvg2-bin qt6-translations-l10n
    # The page printer asks CUPS whether a queue takes jobs and whether it took one.
    libcups2-dev
    # The install test: validators of the desktop file and metainfo, the MIME database and
    # the generic desktop's look-ups (xdg-mime, File::MimeInfo, gio), the man pages; the
    # Debian package (dpkg-shlibdeps, lintian, hardening-check); the window's icon as an X
    # server sees it (xprop, xwininfo).
    desktop-file-utils appstream appstream-util shared-mime-info xdg-utils
    libfile-mimeinfo-perl libglib2.0-bin man-db groff-base dpkg-dev file lintian devscripts
    x11-utils
    # A real spreadsheet reads the text export in the tests (about 80 MB to download).
    libreoffice-calc-nogui
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "zarn needs these Debian packages. Install them as root with:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
fi
