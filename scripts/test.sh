#!/usr/bin/env bash
# Builds and runs every test: the native leg, then the 32-bit Windows leg
# (mingw-w64 cross build, tests run under wine), then the 64-bit Windows leg
# (tests run under wine64 in a 64-bit prefix of their own). No leg is skipped.
#   scripts/test.sh            all three legs
#   scripts/test.sh native     native leg only
#   scripts/test.sh windows    32-bit Windows leg only
#   scripts/test.sh windows64  64-bit Windows leg only
#   scripts/test.sh sanitize   native leg under ASan, UBSan and LSan
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${PMD_JOBS:-$(nproc)}
legs=${1:-all}

native() {
  PMD_NATIVE_ONLY=1 scripts/setup.sh
  cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPMD_WERROR=ON >/dev/null
  cmake --build build/native -j"$jobs"
  (cd build/native && ctest --output-on-failure -j"$jobs")
}

windows() {
  scripts/setup.sh
  command -v i686-w64-mingw32-g++-posix >/dev/null || { echo "mingw-w64 missing: run scripts/setup.sh" >&2; exit 1; }
  command -v wine >/dev/null || { echo "wine missing: run scripts/setup.sh" >&2; exit 1; }
  export WINEDEBUG=-all
  # The first start creates the prefix; do it once, before tests run in parallel.
  wine cmd /c exit >/dev/null 2>&1 || true
  wineserver -p 60 >/dev/null 2>&1 || true
  cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPMD_WERROR=ON >/dev/null
  cmake --build build/windows -j"$jobs"
  (cd build/windows && ctest --output-on-failure -j"$jobs")
}

windows64() {
  scripts/setup.sh
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "mingw-w64 (x86_64) missing: run scripts/setup.sh" >&2; exit 1; }
  export WINEDEBUG=-all
  # The tests' runner; it makes the 64-bit prefix on its first start, once,
  # before tests run in parallel.
  cmake/wine64-run cmd /c exit >/dev/null 2>&1 || { echo "wine64 does not start: run scripts/setup.sh" >&2; exit 1; }
  WINEPREFIX=${PMD_WINE64_PREFIX:-$HOME/.wine-pmd64} wineserver -p 60 >/dev/null 2>&1 || true
  cmake -S . -B build/windows64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPMD_WERROR=ON >/dev/null
  cmake --build build/windows64 -j"$jobs"
  (cd build/windows64 && ctest --output-on-failure -j"$jobs")
}

sanitize() {
  cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DPMD_WERROR=ON -DPMD_SANITIZE=ON \
        -DPMD_BUILD_BENCH=OFF >/dev/null
  cmake --build build/sanitize -j"$jobs"
  # Any report ends its test program with a failure: leaks at exit, the first
  # ASan or UBSan finding at once (the code is built not to recover).
  (cd build/sanitize &&
     ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
     LSAN_OPTIONS=exitcode=23 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j"$jobs")
}

# The three legs' exports of the same inputs (tests/module/leg_exports.cmake)
# must be the same bytes.
same_exports() {
  local n=0 f
  [ -d build/native/leg-exports ] || { echo "no exports of the native leg" >&2; exit 1; }
  for f in build/native/leg-exports/*; do
    for leg in windows windows64; do
      cmp "$f" "build/$leg/leg-exports/${f##*/}" || { echo "exports differ: $f, $leg leg" >&2; exit 1; }
    done
    n=$((n + 1))
  done
  [ "$n" -gt 0 ] || { echo "the native leg exported nothing" >&2; exit 1; }
  echo "same exports in the native, 32-bit and 64-bit Windows legs: $n files"
}

case "$legs" in
  all) native; windows; windows64; same_exports ;;
  native) native ;;
  windows) windows ;;
  windows64) windows64 ;;
  sanitize) sanitize ;;
  *) echo "usage: scripts/test.sh [all|native|windows|windows64|sanitize]" >&2; exit 2 ;;
esac
