#!/usr/bin/env bash
# The modelling window's benchmark on the ring with 48 stones and their
# cutters (98 objects): opening, a ring-maker slider release and a rotation
# step, each against a bare OCCT viewer, and live-preview frames. Prints
# figures; not part of the tests.
# Usage: bench/window_bench.sh [--stones N] [--repeats R] [--work DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target window_bench plugins >/dev/null
if [ -n "${DISPLAY:-}" ]; then
  exec "$BUILD_DIR/bin/window_bench" "$@"
fi
LIBGL_ALWAYS_SOFTWARE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/bin/window_bench" "$@"
