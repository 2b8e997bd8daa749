#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build and its layout check,
# the same suite under the address and undefined-behaviour sanitizers, and a short run of each
# fuzz target.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=deps.sh
source "$root/scripts/deps.sh"
orlisk_install_missing "${ORLISK_PACKAGES[@]}" "${ORLISK_TEST_PACKAGES[@]}"

jobs=$(nproc)

run_suite() {  # build-dir, cmake options...
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

echo "== tests"
run_suite "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLISK_WERROR=ON
echo "== source layout (clang-format)"
cmake --build "$root/build/test" --target check-format
echo "== tests under address and undefined-behaviour sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DORLISK_SANITIZE=ON -DORLISK_WERROR=ON
echo "== fuzzing"
FUZZ_BUILD_DIR="$root/build/fuzz" FUZZ_SECONDS="${FUZZ_SECONDS:-20}" "$root/scripts/fuzz.sh"
