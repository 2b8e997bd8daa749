#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Installs the Debian package on a fresh minimal Debian 12 and checks that it runs there: a
# debootstrap root under /tmp, `apt-get install ./orlisk_*.deb` in a chroot, then each program's
# --help, orlisk-doc-text's usage exit, ldd of the programs, the browser module, Qt's platform
# plugins and QtWebEngineProcess, organizer-sim on a link with Orlisk started offscreen, and
# under Xvfb the web panel fetching a local page (Qt WebEngine) into a memo that Send carries to
# the simulator.
# Needs root and the network; takes a few minutes. Not part of scripts/test.sh.
#   check-fresh-install.sh [DEB]   (default: build/package/orlisk_*.deb, made by package.sh)
# MIRROR and SECURITY_MIRROR override the Debian archives (default: those this machine's apt
# uses); KEEP=1 keeps the root and its screenshots.
set -euo pipefail

root_dir=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-}
if [ -z "$deb" ]; then
  deb=$(ls "$root_dir"/build/package/orlisk_*.deb 2>/dev/null | tail -n 1 || true)
fi
[ -f "$deb" ] || { echo "usage: check-fresh-install.sh [DEB] (no package found; run scripts/package.sh)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "check-fresh-install.sh: needs root (debootstrap, chroot)" >&2; exit 2; }

# The archive this machine's apt reads Debian from, in either sources format.
apt_uri() {  # pattern the URI ends with
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
      2>/dev/null | grep -v '^[[:space:]]*#' | grep -oE "https?://[^ ]*$1/?( |$)" | head -n 1 |
    tr -d ' ' | sed 's|/$||' || true
}
mirror=${MIRROR:-$(apt_uri /debian)}
mirror=${mirror:-http://deb.debian.org/debian}
security=${SECURITY_MIRROR:-$(apt_uri /debian-security)}
security=${security:-http://deb.debian.org/debian-security}

command -v debootstrap >/dev/null || apt-get install -y -q debootstrap

work=$(mktemp -d /tmp/orlisk-fresh.XXXXXX)
root="$work/root"
mounts=()
cleanup() {
  # Whatever still runs inside the root was started here.
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill -9 "${proc#/proc/}" 2>/dev/null
  done
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
  done
  if [ "${KEEP:-0}" = 1 ]; then
    echo "check-fresh-install.sh: the root and its screenshots stay in $work"
  elif ! findmnt -rn -o TARGET | grep -q "^$root"; then
    rm -rf "$work"
  else
    echo "check-fresh-install.sh: $root still has mounts; left in place" >&2
  fi
}
trap cleanup EXIT
mount_in() {  # mount arguments..., target inside the root
  local target="$root/${*: -1}"
  mount "${@:1:$#-1}" "$target"
  mounts+=("$target")
}

echo "== debootstrap bookworm from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount_in -t proc proc /proc
mount_in -t sysfs sys /sys
mount_in --bind /dev /dev
mount_in --bind /dev/pts /dev/pts
# Chromium keeps its shared memory here and aborts without it.
mount_in -t tmpfs -o mode=1777,nosuid,nodev shm /dev/shm

in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"; }
as_user() {
  chroot --userspec=tester:tester "$root" env -i HOME=/home/tester USER=tester LC_ALL=C.UTF-8 \
    PATH=/usr/bin:/bin XDG_RUNTIME_DIR=/tmp/runtime-tester "$@"
}

echo "== apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root bash -c "apt-get update -q && apt-get install -y -q /tmp/$(basename "$deb")" \
  >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log" >&2; exit 1; }
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' orlisk

echo "== programs and libraries"
in_root orlisk --help >/dev/null
in_root organizer-sim --help >/dev/null
status=0
in_root orlisk-doc-text 2>/dev/null || status=$?
[ "$status" -eq 2 ] ||
  { echo "check-fresh-install.sh: orlisk-doc-text exits $status, not 2" >&2; exit 1; }
in_root bash -c '
  set -e
  files="/usr/bin/orlisk /usr/bin/organizer-sim /usr/bin/orlisk-doc-text"
  files="$files $(dpkg -L orlisk | grep "\.so$")"
  files="$files $(ls /usr/lib/*/qt6/plugins/platforms/lib{qxcb,qoffscreen}.so)"
  files="$files $(dpkg -L libqt6webenginecore6-bin | grep "/QtWebEngineProcess$")"
  for file in $files; do
    [ -f "$file" ] || { echo "missing: $file" >&2; exit 1; }
    if ldd "$file" | grep "not found"; then echo "in ldd $file" >&2; exit 1; fi
    echo "ldd ok: $file"
  done
  ls /usr/share/qt6/resources/qtwebengine_resources.pak >/dev/null
  ls /usr/share/doc/orlisk/copyright /usr/share/doc/orlisk/changelog.gz >/dev/null'

echo "== organizer-sim and Orlisk offscreen"
in_root useradd -m tester
in_root install -d -o tester -g tester -m 700 /tmp/runtime-tester
mkdir -m 1777 "$root/tmp/.X11-unix"
cat >"$root/tmp/offscreen.sh" <<'EOF'
set -u
organizer-sim --link ~/COM1 --store ~/organizer.store >~/sim.log 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e ~/COM1 ] && break; sleep 0.1; done
[ -e ~/COM1 ] || { echo "organizer-sim made no link" >&2; exit 1; }
orlisk --set-port 1 ~/COM1
status=0
QT_QPA_PLATFORM=offscreen timeout 6 orlisk >~/offscreen.log 2>&1 || status=$?
cat ~/offscreen.log
[ "$status" -eq 124 ] || { echo "orlisk ended early with $status" >&2; exit 1; }
! grep -qiE 'could not (load|find)|cannot load|not found' ~/offscreen.log
EOF
as_user bash /tmp/offscreen.sh

echo "== Orlisk under Xvfb: the web panel fetches a page, Send carries it to the organizer"
# The tools for this come after the library checks, which they cannot hide any more.
in_root apt-get install -y -q --no-install-recommends xvfb xauth xdotool imagemagick \
  >"$work/xtools.log" 2>&1 || { tail -n 30 "$work/xtools.log" >&2; exit 1; }
cat >"$root/tmp/gui.sh" <<'EOF'
set -u
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null' EXIT
printf '<html><head><title>Fresh page</title></head><body><p>Installed.</p></body></html>' \
  >~/page.html
organizer-sim --link ~/COM1 --store ~/organizer.store >~/sim.log 2>&1 &
pids+=($!)
Xvfb :7 -screen 0 1024x768x24 -nolisten tcp >~/xvfb.log 2>&1 &
pids+=($!)
export DISPLAY=:7
for _ in $(seq 50); do [ -e ~/COM1 ] && xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
orlisk >~/orlisk.log 2>&1 &
pids+=($!)
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Orlisk \(' 2>/dev/null | head -n 1) &&
    [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no Orlisk window" >&2; exit 1; }
sleep 1
import -window root ~/1-start.png
# Without a window manager the window sits at the screen's top left corner.
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
click 80 8            # the Pagivex menu
click 100 30 4        # Get and Send: the web panel loads Qt WebEngine
import -window root ~/2-web-panel.png
click 40 150          # send to NewMemo
click 140 60          # the URL box
xdotool type "file://$HOME/page.html"
click 264 150 6       # Fetch & Send
import -window root ~/3-composer.png
click 304 206 5       # the composer's Send
import -window root ~/4-sent.png
kill "${pids[2]}"; wait "${pids[2]}" 2>/dev/null
kill "${pids[0]}"; wait "${pids[0]}" 2>/dev/null
organizer-sim --store ~/organizer.store --list | tee ~/list.txt
grep -q 'Fresh page' ~/list.txt || { echo "the page did not reach the organizer" >&2; exit 1; }
EOF
if ! as_user bash /tmp/gui.sh; then
  echo "check-fresh-install.sh: see $root/home/tester/*.png and *.log" >&2
  KEEP=1
  exit 1
fi
cp "$root"/home/tester/*.png "$work/"
echo "check-fresh-install.sh: $(basename "$deb") installs and runs on a fresh Debian 12"
