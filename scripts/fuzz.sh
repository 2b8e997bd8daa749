#!/bin/sh
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Builds the libFuzzer targets of the wire codec, the Word reader and the organizer-text encoder
# with clang and runs each for a short, fixed time, starting from the committed seed corpus.
# Exits non-zero when a target crashes or an invariant breaks. Installs nothing: needs clang and libclang-rt-14-dev.
#
#   scripts/fuzz.sh                 20 seconds a target, build in build-fuzz
#   FUZZ_SECONDS=300 scripts/fuzz.sh
#   FUZZ_BUILD_DIR=/tmp/bf scripts/fuzz.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-20}

for tool in clang clang++ cmake ninja; do
  command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool not found" >&2; exit 2; }
done

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DORLISK_FUZZ=ON -DORLISK_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target fuzz_frame_decoder fuzz_request_parser fuzz_response_parser \
  fuzz_word_reader fuzz_organizer_text

# New inputs go to a scratch folder so the committed corpus stays as it is; crash inputs are
# kept under the build folder to reproduce with: build-fuzz/fuzz/fuzz_<target> <file>
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for target in frame_decoder request_parser response_parser word_reader organizer_text; do
  # The decoder needs room for an oversize frame; a payload is at most 4096 bytes. The Word
  # reader starts from the test documents: the LibreOffice-made ones are about 10 KB, most of
  # the Word-made ones 20 KB (longer ones are cut, which is a useful input as well).
  seeds=$root/fuzz/corpus/$target
  more_seeds=
  case $target in
    frame_decoder) max_len=12000 ;;
    word_reader) max_len=24576 seeds=$root/tests/import/data more_seeds=$root/tests/import/corpus ;;
    organizer_text) max_len=2048 ;;  # 1024 units: runs, their cut at 512 and the caches
    *) max_len=4200 ;;
  esac
  mkdir -p "$scratch/$target"
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      "$scratch/$target" "$seeds" ${more_seeds:+"$more_seeds"}; then
    echo "fuzz.sh: fuzz_$target failed; inputs in $artifacts" >&2
    status=1
  fi
done
exit $status
