#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Builds the Debian source package (debian/) with dpkg-buildpackage twice, each in a clean copy
# of the sources at a path of its own (the second in another time zone), and checks that the
# two give the same .deb bytes, with every file dated as the changelog's newest entry; that
# lintian --pedantic finds nothing in the source and binary packages beyond the tags accepted
# below; that the programs and modules are hardened; and that the package holds the same files,
# with the same modes and owners and, but for the programs, modules and icons, the same bytes,
# and the same control fields as the package package.sh makes with CPack.
#   check-source-package.sh [BUILD_DIR]   (made by package.sh; default build/package)
# JOBS: parallel jobs of each build.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/package}" && pwd)
cpack_debs=("$build"/orlisk_*.deb)
[ ${#cpack_debs[@]} -eq 1 ] && [ -f "${cpack_debs[0]}" ] ||
  { echo "check-source-package.sh: $build holds no single orlisk_*.deb (made by package.sh)" >&2
    exit 1; }
cpack_deb=${cpack_debs[0]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources as a checkout holds them: what git tracks and what it would track (not what it
# ignores, such as the build folders), or everything but the build folders outside git.
copy_sources() {  # destination folder
  mkdir -p "$1"
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do [ -e "$root/$file" ] && printf '%s\0' "$file"; done |
      tar -C "$root" --null -T - -cf - | tar -C "$1" -xf -
  else
    tar -C "$root" --exclude=./build -cf - . | tar -C "$1" -xf -
  fi
}

build_once() {  # folder, environment...
  local folder=$1
  shift
  copy_sources "$folder"
  (cd "$folder" && env "$@" DEB_BUILD_OPTIONS="nocheck parallel=${JOBS:-$(nproc)}" \
     dpkg-buildpackage -us -uc >"$folder.log" 2>&1) ||
    { tail -n 40 "$folder.log" >&2; echo "check-source-package.sh: dpkg-buildpackage failed" \
        "in $folder (log above)" >&2; exit 1; }
}

started=$SECONDS
build_once "$work/one/orlisk"
build_once "$work/second-copy/sources/orlisk" TZ=Pacific/Auckland
echo "check-source-package.sh: two builds in $((SECONDS - started)) s"

# The same bytes from both copies.
debs=()
for deb in "$work"/one/*.deb; do
  name=$(basename "$deb")
  debs+=("$name")
  [ -f "$work/second-copy/sources/$name" ] ||
    { echo "check-source-package.sh: the second build made no $name" >&2; exit 1; }
  one=$(sha256sum <"$deb" | cut -d' ' -f1)
  two=$(sha256sum <"$work/second-copy/sources/$name" | cut -d' ' -f1)
  echo "check-source-package.sh: $name: $one, $two"
  if [ "$one" != "$two" ]; then
    mkdir -p "$work/differ"
    dpkg-deb -R "$deb" "$work/differ/one"
    dpkg-deb -R "$work/second-copy/sources/$name" "$work/differ/two"
    diff -r "$work/differ/one" "$work/differ/two" >&2 || true
    echo "check-source-package.sh: the two builds of $name differ (in the files above)" >&2
    exit 1
  fi
done
[ ${#debs[@]} -ge 1 ] || { echo "check-source-package.sh: no .deb was made" >&2; exit 1; }
deb=$(ls "$work"/one/orlisk_*_*.deb)

# Every file and folder is dated as the newest changelog entry (debian/rules).
epoch=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Timestamp)
date=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
for name in "${debs[@]}"; do
  if TZ=UTC dpkg-deb --fsys-tarfile "$work/one/$name" | TZ=UTC tar -tv --full-time |
       awk -v date="$date" '$4 " " $5 != date' | grep .; then
    echo "check-source-package.sh: files above of $name are not dated $date" \
      "(SOURCE_DATE_EPOCH)" >&2
    exit 1
  fi
done

# Debian's checks of the source and binary packages, with the pedantic and informational tags.
# Accepted, as check-package.sh accepts them in CPack's package:
#   spelling-error-in-binary mor more: the compiler keeps " more" of a message ("... and 3
#   more") in pieces, and strings finds the piece " mor".
accepted='^I: orlisk: spelling-error-in-binary mor more \[usr/lib/orlisk/liborlisk-window\.so\]$'
lintian --pedantic --display-info "$work"/one/orlisk_*.changes >"$work/lintian.log" 2>&1 || true
if grep -v -E -e "$accepted" -e '^running with root privileges is not recommended!$' \
     "$work/lintian.log"; then
  echo "check-source-package.sh: lintian --pedantic finds the tags above" >&2
  exit 1
fi

# The hardening package.sh gives CPack's package (check-package.sh says why the modules'
# fortification is not looked for here).
dpkg-deb -x "$deb" "$work/dh"
dpkg-deb -x "$cpack_deb" "$work/cpack"
hardening-check --nocfprotection "$work"/dh/usr/bin/* >"$work/hardening.log" 2>&1 &&
  hardening-check --nocfprotection --nofortify "$work"/dh/usr/lib/orlisk/*.so \
    >>"$work/hardening.log" 2>&1 || { cat "$work/hardening.log" >&2; exit 1; }

# The same files as CPack's package: paths, modes and owners.
listing() { dpkg-deb -c "$1" | awk '{ print $1, $2, $6, $7, $8 }'; }
diff -u <(listing "$cpack_deb") <(listing "$deb") ||
  { echo "check-source-package.sh: the file lists differ (- CPack's, + the source package's)" >&2
    exit 1; }
# The same bytes, but for the programs and modules (built in another folder, stripped by
# another tool) and the icons (which dh_strip_nondeterminism rewrites without their time
# stamps).
(cd "$work/cpack" && find . -type f ! -name '*.png' -print0 | sort -z) |
  while IFS= read -r -d '' file; do
    case $(file -b "$work/cpack/$file") in ELF*) continue ;; esac
    cmp -s "$work/cpack/$file" "$work/dh/$file" ||
      { echo "check-source-package.sh: $file differs from CPack's" >&2; exit 1; }
  done
# The same control fields. The two make the minimal versions of the libraries from what they
# link each on its own, so Depends is compared by the packages it names.
fields() {  # deb
  dpkg-deb -f "$1" Package Version Architecture Maintainer Section Priority Recommends \
    Homepage Description
  dpkg-deb -f "$1" Depends | tr ',' '\n' | sed -E 's/^ *([^ ]+).*/Depends: \1/' | sort
}
diff -u <(fields "$cpack_deb") <(fields "$deb") ||
  { echo "check-source-package.sh: the control fields differ (- CPack's, + the source" \
      "package's)" >&2; exit 1; }
echo "check-source-package.sh: ${debs[*]} built twice with the same bytes; lintian --pedantic" \
  "finds only the tags accepted; the same files and fields as $(basename "$cpack_deb")"
