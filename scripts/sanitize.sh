#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ (or $SANITIZE_BUILD_DIR) and runs the whole test suite
# there; any report fails the run. Not part of scripts/test.sh: the
# instrumented suite takes several times as long. Arguments go to ctest
# (for example -R Exchange).
set -euo pipefail
. "$(dirname "$0")/setup.sh"

install_missing
BUILD_DIR="${SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
# -O1 -g1: quicker to build than a release build, with line numbers in reports.
FLAGS="-O1 -g1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The instrumented tests run several times slower: their time limits are
# four times the normal ones.
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE= "${launcher[@]}" \
  -DJCAD_TEST_TIMEOUT_FACTOR=4 \
  -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$BUILD_DIR" -j "$JOBS"

# allocator_may_return_null: an allocation past the guarded reader's memory
# limit fails as it does without the sanitizer (the reader refuses the file).
# Leaks kept for the life of the process by libraries that are not instrumented are
# listed in scripts/lsan.supp.
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" -LE '^window$' "$@" </dev/null
# The window's tests and its benchmark's smoke run (label window) load the
# OpenGL driver, which is unloaded before the leak check runs: its few kept
# allocations cannot be told apart by name, so that run checks memory errors
# and undefined behaviour without leaks.
if ctest --test-dir "$BUILD_DIR" -N -L '^window$' | grep -q 'Total Tests: [1-9]'; then
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" -L '^window$' </dev/null
fi
