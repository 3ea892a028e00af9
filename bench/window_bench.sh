#!/usr/bin/env bash
# The modelling window's benchmark: opening a ring with N stones and their
# cutters, and one live-preview frame, each against a bare OCCT viewer.
# Prints figures; not part of the tests. Usage: bench/window_bench.sh [N] [repeats]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target window_bench plugins >/dev/null
if [ -n "${DISPLAY:-}" ]; then
  exec "$BUILD_DIR/bin/window_bench" "$@"
fi
LIBGL_ALWAYS_SOFTWARE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/bin/window_bench" "$@"
