#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Installs the Debian packages that building, running and testing need, when any is missing.
# Sourced by run.sh and test.sh.
set -euo pipefail

ORLISK_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-webengine-dev libqt6webenginecore6-bin
  libgtest-dev libgmock-dev
  libsqlite3-dev
  libicu-dev
  fonts-liberation
)
# poppler-utils: pdftotext reads back what the print test printed into a PDF file.
# xvfb and xauth: the benchmarks that need a display (xvfb-run).
# xvfb, trayer, xdotool and libx11-dev: the tray test runs the program in a real notification
# area and finds its windows.
# qt6-base-private-dev: the window test sends a close as the window system does (QPA).
# desktop-file-utils: the desktop entry is checked.
# antiword and LibreOffice: import-bench (the reference reader, and making its document);
# LibreOffice also rebuilds the .doc fixtures (tests/import/data/make-fixtures.sh).
# dpkg-dev (dpkg-shlibdeps, dpkg-buildflags) and file: the Debian package is built and checked;
# appstream (appstreamcli), devscripts (hardening-check) and lintian check what it holds.
# cups, printer-driver-cups-pdf and tesseract-ocr: the printer test prints on the default-printer
# path into a cups-pdf queue of its own scheduler and reads the page back by OCR.
# at-spi2-core and python3-pyatspi: the accessibility test reads the window's tree as a screen
# reader does (the accessibility bus, AT-SPI from Python).
ORLISK_TEST_PACKAGES=(clang libclang-rt-14-dev clang-format poppler-utils xvfb xauth libx11-dev
  trayer xdotool qt6-base-private-dev desktop-file-utils antiword libreoffice-writer-nogui
  dpkg-dev file appstream devscripts lintian cups printer-driver-cups-pdf tesseract-ocr
  tesseract-ocr-eng
  at-spi2-core python3-pyatspi
  # man-db: every man page is read by man --warnings, as a user's man reads it.
  man-db
  # sway, waybar, grim, wtype, qt6-wayland and dbus: the tray test through a StatusNotifierItem
  # host (waybar's tray under sway headless, on a session bus) and the window test on Wayland
  # (screenshots by grim, keys by wtype, the program on Qt's Wayland platform).
  sway waybar grim wtype qt6-wayland dbus
  # debhelper and build-essential: the source package (debian/) is built with
  # dpkg-buildpackage (scripts/check-source-package.sh; debian/control needs no fakeroot).
  debhelper build-essential)

orlisk_install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  # Another apt or dpkg at work (an unattended upgrade) is waited for, up to ten minutes.
  local apt=(apt-get -o DPkg::Lock::Timeout=600)
  orlisk_apt_update "${sudo[@]}" "${apt[@]}"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${apt[@]}" install -y -q --no-install-recommends \
    "${missing[@]}"
}

# DPkg::Lock::Timeout makes install wait for dpkg's lock, but apt-get update (apt 2.6) fails at
# once on the package lists' lock that an update elsewhere holds: it is tried again while that
# lock is held, for ten minutes at most.
orlisk_apt_update() {  # apt-get command...
  local deadline=$((SECONDS + 600)) errors
  errors=$(mktemp)
  until "$@" update -q 2>"$errors"; do
    cat "$errors" >&2
    if ! grep -q '^E: Could not get lock' "$errors" || [ "$SECONDS" -ge "$deadline" ]; then
      rm -f "$errors"
      return 1
    fi
    echo "Waiting for another apt to let go of the package lists..."
    sleep 5
  done
  cat "$errors" >&2
  rm -f "$errors"
}
