#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, unpacks it into a temporary folder
# and checks that it holds what a desktop installation needs: both programs (which start), the
# menu entry (valid for desktop-file-validate), the icons and the man pages.
set -euo pipefail

build=${1:?usage: check-package.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -x "$deb" "$work/root"

missing=0
for file in usr/bin/orlisk usr/bin/organizer-sim \
            usr/share/applications/orlisk.desktop \
            usr/share/icons/hicolor/{32x32,48x48,64x64,128x128,256x256}/apps/orlisk.png \
            usr/share/man/man1/orlisk.1.gz usr/share/man/man1/organizer-sim.1.gz; do
  [ -f "$work/root/$file" ] || { echo "check-package.sh: $file is missing" >&2; missing=1; }
done
[ "$missing" -eq 0 ]

desktop-file-validate "$work/root/usr/share/applications/orlisk.desktop"
# The dependencies come from dpkg-shlibdeps: Qt's libraries are named there.
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  *libqt6widgets6*) ;;
  *) echo "check-package.sh: no Qt libraries in Depends: $depends" >&2; exit 1 ;;
esac
"$work/root/usr/bin/orlisk" --help >/dev/null
"$work/root/usr/bin/organizer-sim" --help >/dev/null
echo "check-package.sh: $(basename "$deb") holds every file; Depends: $depends"
