#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the tests.
set -euo pipefail
. "$(dirname "$0")/setup.sh"

install_missing
build_all
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" </dev/null
