#!/usr/bin/env bash
# Builds what is missing and runs the main-road benchmark (bench/main_road_bench.cpp):
# stones laid on the example ring, their cutters, save, open, STEP, BREP,
# STL and view images at 12, 48 and 192 stones, each phase beside an
# engine-only floor, medians of repeats, ratios and peak memory.
# Arguments go to the program, e.g. --counts 12,48 --repeats 3 --memory 0.
set -euo pipefail
. "$(dirname "$0")/../scripts/setup.sh"

install_missing
build_all
cd "$ROOT"
"$BUILD_DIR/bin/main_road_bench" --ring examples/ring.jcd "$@" </dev/null
