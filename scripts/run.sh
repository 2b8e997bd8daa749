#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Installs what is missing, builds, starts the organizer simulator as COM1 and opens Orlisk on
# it. The simulator's memos are kept in the user's data folder; it stops when Orlisk ends.
# Arguments go to the simulator: ./scripts/run.sh --password secret locks it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=deps.sh
source "$root/scripts/deps.sh"
orlisk_install_missing "${ORLISK_PACKAGES[@]}"

build="$root/build/run"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLISK_BUILD_TESTS=OFF
cmake --build "$build" --target orlisk organizer-sim doc-text page-capture

data="${XDG_DATA_HOME:-$HOME/.local/share}/Orlisk"
mkdir -p "$data"
link="$data/COM1"

"$build/tools/sim/organizer-sim" --link "$link" --store "$data/organizer.store" "$@" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "$link" ] && break
  kill -0 "$sim" 2>/dev/null || { echo "run.sh: the simulator did not start" >&2; exit 1; }
  sleep 0.1
done

# COM1 is the simulator's terminal; a first run also gets COM1 as its port. Orlisk writes its
# own settings, so any path reads back as written.
"$build/src/app/orlisk" --set-port 1 "$link"

"$build/src/app/orlisk"
