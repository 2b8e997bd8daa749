#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Installs a configured build folder into a staging folder (DESTDIR), builds the Debian package
# from it and unpacks that too, and checks that both hold what a desktop installation needs:
# the programs (which start), the window's, settings' and web browser's modules, the bash
# completion, the menu entry (valid for desktop-file-validate), the icons, the man pages, the copyright file and the changelog; and
# that the package's dependencies name the Qt libraries (dpkg-shlibdeps) and resolve here.
set -euo pipefail

build=${1:?usage: check-package.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=(bin/orlisk bin/organizer-sim bin/doc-text lib/orlisk/liborlisk-browser.so
       lib/orlisk/liborlisk-window.so lib/orlisk/liborlisk-settings.so
       share/applications/orlisk.desktop share/bash-completion/completions/orlisk
       share/icons/hicolor/{32x32,48x48,64x64,128x128,256x256}/apps/orlisk.png
       share/man/man1/{orlisk,organizer-sim,doc-text}.1.gz
       share/doc/orlisk/{copyright,changelog.gz})

check_tree() {  # what, prefix folder
  local what=$1 prefix=$2 missing=0
  for file in "${files[@]}"; do
    [ -f "$prefix/$file" ] || { echo "check-package.sh: $what lacks $file" >&2; missing=1; }
  done
  [ "$missing" -eq 0 ]
  desktop-file-validate "$prefix/share/applications/orlisk.desktop"
  "$prefix/bin/orlisk" --help >/dev/null
  # A subcommand from the installed tree, with the settings module beside it: COM1 set to a
  # device that is not there is read back, so the command fails with status 1 naming it.
  local status=0
  rm -rf "$work/config"
  XDG_CONFIG_HOME="$work/config" "$prefix/bin/orlisk" --set-port 1 "$work/no-tty"
  XDG_CONFIG_HOME="$work/config" "$prefix/bin/orlisk" categories 2>"$work/categories.err" ||
    status=$?
  grep -q "$work/no-tty does not exist" "$work/categories.err" && [ "$status" -eq 1 ] ||
    { echo "check-package.sh: $what: orlisk categories exits $status:" \
        "$(cat "$work/categories.err")" >&2; exit 1; }
  "$prefix/bin/organizer-sim" --help >/dev/null
  status=0
  "$prefix/bin/doc-text" 2>/dev/null || status=$?
  [ "$status" -eq 2 ] || { echo "check-package.sh: $what: doc-text exits $status" >&2; exit 1; }
}

DESTDIR="$work/staged" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }
check_tree "cmake --install" "$work/staged/usr"

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -x "$deb" "$work/root"
check_tree "the package" "$work/root/usr"

depends=$(dpkg-deb -I "$deb" control | sed -n 's/^Depends: //p')
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6webenginewidgets6 \
               qt6-qpa-plugins; do
  case ", $depends," in
    *", $library "* | *", $library,"*) ;;
    *) echo "check-package.sh: Depends lacks $library: $depends" >&2; exit 1 ;;
  esac
done
# The dependencies resolve on this system (a simulation: nothing is installed).
apt-get install -s "$deb" >"$work/apt.log" 2>&1 && grep -q '^Inst orlisk ' "$work/apt.log" ||
  { cat "$work/apt.log" >&2; exit 1; }
echo "check-package.sh: install and $(basename "$deb") hold every file; Depends: $depends"
