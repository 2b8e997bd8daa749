#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Installs a build folder made by package.sh into a staging folder (DESTDIR), unpacks the Debian
# package package.sh left there too, and checks that both hold what a desktop installation
# needs: the programs (which start), the window's, settings' and web browser's modules, the
# bash completion, the menu entry (valid for desktop-file-validate) and the AppStream metadata
# that names it (valid for appstreamcli), the icons, the man pages, the copyright file and the
# changelog; that the package's programs and modules are built with every hardening feature
# (hardening-check), that lintian finds no error or warning in it, and that its dependencies
# name the Qt libraries (dpkg-shlibdeps) and resolve here.
set -euo pipefail

build=$(cd "${1:?usage: check-package.sh BUILD_DIR (made by package.sh)}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=(bin/orlisk bin/organizer-sim bin/orlisk-doc-text lib/orlisk/liborlisk-browser.so
       lib/orlisk/liborlisk-window.so lib/orlisk/liborlisk-settings.so
       share/applications/org.orlisk.Orlisk.desktop share/metainfo/org.orlisk.Orlisk.metainfo.xml
       share/bash-completion/completions/orlisk
       share/icons/hicolor/{32x32,48x48,64x64,128x128,256x256}/apps/orlisk.png
       share/man/man1/{orlisk,organizer-sim,orlisk-doc-text}.1.gz
       share/doc/orlisk/{copyright,changelog.gz})

check_tree() {  # what, prefix folder
  local what=$1 prefix=$2 missing=0
  for file in "${files[@]}"; do
    [ -f "$prefix/$file" ] || { echo "check-package.sh: $what lacks $file" >&2; missing=1; }
  done
  [ "$missing" -eq 0 ]
  desktop-file-validate "$prefix/share/applications/org.orlisk.Orlisk.desktop"
  # The metadata and the menu entry it launches, as the software centre finds them installed.
  appstreamcli validate-tree --no-net "$prefix/.." >"$work/appstream.log" 2>&1 ||
    { echo "check-package.sh: $what: appstreamcli validate-tree:" >&2; cat "$work/appstream.log" >&2
      exit 1; }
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
  "$prefix/bin/orlisk-doc-text" 2>/dev/null || status=$?
  [ "$status" -eq 2 ] ||
    { echo "check-package.sh: $what: orlisk-doc-text exits $status" >&2; exit 1; }
}

DESTDIR="$work/staged" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }
check_tree "cmake --install" "$work/staged/usr"

debs=("$build"/orlisk_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] ||
  { echo "check-package.sh: $build holds no single orlisk_*.deb (made by package.sh)" >&2; exit 1; }
deb=${debs[0]}
dpkg-deb -x "$deb" "$work/root"
check_tree "the package" "$work/root/usr"

# Every program and module is built as Debian builds its packages (package.sh): fortified libc
# calls, stack protector, read-only relocations bound at start, position-independent programs.
# Debian 12's flags do not ask for control-flow protection, so that is not looked for.
hardening-check --nocfprotection "$work"/root/usr/bin/* >"$work/hardening.log" 2>&1 ||
  { cat "$work/hardening.log" >&2; exit 1; }
# hardening-check counts fortified calls, and the compiler fortifies a call only where it knows
# the size of the object written: in a module whose copies are all libstdc++'s own, on sizes
# known at run time, it finds none and cannot tell. That every file was compiled with
# fortification is seen in the build's compile commands instead.
hardening-check --nocfprotection --nofortify "$work"/root/usr/lib/orlisk/*.so \
  >"$work/hardening.log" 2>&1 || { cat "$work/hardening.log" >&2; exit 1; }
if grep '"command"' "$build/compile_commands.json" | grep -v -q -e '-D_FORTIFY_SOURCE=2'; then
  echo "check-package.sh: $build compiles without -D_FORTIFY_SOURCE=2 (not made by package.sh?)" >&2
  exit 1
fi
# Debian's own checks of a package.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; exit 1; }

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
