#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Builds the Debian package: configures a build folder of its own with the compiler and linker
# flags Debian builds its packages with (dpkg-buildflags, every hardening feature: fortified
# libc calls, stack protector, read-only relocations bound at start, position-independent
# executables), builds what is installed and makes the .deb there with cpack.
#   package.sh [BUILD_DIR [CMAKE_OPTION...]]   (default build/package; JOBS: parallel jobs)
# The last line it prints is the package's path. Other builds keep the compiler's own defaults.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/package}")
shift || true

# From the top of the sources, which the flags map to "." in the debug information.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake reads CXXFLAGS and LDFLAGS when it first configures a folder, but not CPPFLAGS: the
# preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
# A folder configured before would keep the flags it was first given.
rm -f "$build/CMakeCache.txt"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLISK_BUILD_TESTS=OFF "$@"
# What the package installs (the install rules name these targets).
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target orlisk orlisk-window orlisk-settings \
  orlisk-browser organizer-sim doc-text
rm -f "$build"/orlisk_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/orlisk_*.deb)

# CPack gives a package that holds a shared object anywhere under /usr/lib maintainer scripts
# that run ldconfig. Orlisk's modules are loaded by their path in its own folder, which the
# dynamic linker's cache never holds, so the package is made again without them (it has no
# other maintainer scripts), and without the .comment sections (below).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -R "$deb" "$work/tree"
for script in postinst postrm; do
  [ -e "$work/tree/DEBIAN/$script" ] || continue
  grep -v -E '^(#!/bin/sh|set -e|if \[ "\$1" = "(configure|remove)" \]; then|[[:space:]]*ldconfig|fi|)$' \
    "$work/tree/DEBIAN/$script" &&
    { echo "package.sh: CPack's $script does more than run ldconfig" >&2; exit 1; }
  rm "$work/tree/DEBIAN/$script"
done
# CPack strips the programs and modules but leaves the compiler's .comment section (its name
# and version, which nothing reads) in them; dh_strip removes it, and so does this.
while IFS= read -r -d '' file; do
  case $(file -b "$file") in ELF*) objcopy --remove-section=.comment "$file" ;; esac
done < <(find "$work/tree/usr" -type f -print0)
(cd "$work/tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
dpkg-deb --root-owner-group -Zxz -b "$work/tree" "$deb" >/dev/null
echo "$deb"
