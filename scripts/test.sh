#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Installs what is missing, builds, and runs every test: the normal build and its layout check,
# the Debian package (built with Debian's hardening flags) and what it holds, the source package
# (built twice: the same bytes, lintian, the same files as the package), the same suite
# under the address and undefined-behaviour sanitizers, the tests that run the organizer's calls
# on the call runner's worker thread under the thread sanitizer, and a short run of each fuzz
# target.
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
echo "== Debian package"
JOBS=$jobs "$root/scripts/package.sh" "$root/build/package" -DORLISK_WERROR=ON
"$root/scripts/check-package.sh" "$root/build/package"
echo "== Debian source package (debian/), built twice"
if command -v dpkg-buildpackage >/dev/null && command -v dh >/dev/null &&
   command -v lintian >/dev/null; then
  JOBS=$jobs "$root/scripts/check-source-package.sh" "$root/build/package"
else
  echo "SKIPPED: the source package check needs dpkg-buildpackage, debhelper and lintian" >&2
fi
echo "== tests under address and undefined-behaviour sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DORLISK_SANITIZE=ON -DORLISK_WERROR=ON
echo "== worker-thread tests under the thread sanitizer"
# Only the tests with a second thread of the program's own. Qt itself is not instrumented, so
# its internal locking is invisible to the sanitizer: races are reported only for accesses made
# by the program's (instrumented) code, which is where its own threads meet.
tsan_tests=(live_window_tests program_integration_tests qt_call_runner_tests)
cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLISK_SANITIZE_THREAD=ON \
  -DORLISK_WERROR=ON
cmake --build "$root/build/tsan" -j "$jobs" --target "${tsan_tests[@]}" organizer-sim
TSAN_OPTIONS="ignore_noninstrumented_modules=1 halt_on_error=1" \
  ctest --test-dir "$root/build/tsan" --output-on-failure --timeout 300 \
  -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
echo "== fuzzing"
FUZZ_BUILD_DIR="$root/build/fuzz" FUZZ_SECONDS="${FUZZ_SECONDS:-20}" "$root/scripts/fuzz.sh"
