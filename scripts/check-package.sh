#!/usr/bin/env bash
# Installs a configured build folder into a staging folder (DESTDIR), builds the Debian package
# from it and unpacks that too, and checks that both hold what a desktop installation needs:
# the programs (which start), the web browser's module, the menu entry (valid for
# desktop-file-validate), the icons and the man pages; and that the package's dependencies name
# the Qt libraries (dpkg-shlibdeps) and resolve here.
set -euo pipefail

build=${1:?usage: check-package.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=(bin/orlisk bin/organizer-sim bin/doc-text lib/orlisk/liborlisk-browser.so
       share/applications/orlisk.desktop
       share/icons/hicolor/{32x32,48x48,64x64,128x128,256x256}/apps/orlisk.png
       share/man/man1/{orlisk,organizer-sim,doc-text}.1.gz)

check_tree() {  # what, prefix folder
  local what=$1 prefix=$2 missing=0
  for file in "${files[@]}"; do
    [ -f "$prefix/$file" ] || { echo "check-package.sh: $what lacks $file" >&2; missing=1; }
  done
  [ "$missing" -eq 0 ]
  desktop-file-validate "$prefix/share/applications/orlisk.desktop"
  "$prefix/bin/orlisk" --help >/dev/null
  "$prefix/bin/organizer-sim" --help >/dev/null
  local status=0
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
