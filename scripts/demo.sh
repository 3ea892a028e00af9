#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the demo: the example
# ring document, a random nudge of its band, a row of stones laid on the band
# with their seat cutters, an open ring swept from the shipped section by
# Raikinax, exports and view images in out/.
set -euo pipefail
. "$(dirname "$0")/setup.sh"

install_missing
build_all

cd "$ROOT"
mkdir -p out
# The example document ships with the sources; make it again when missing.
[ -f examples/ring.jcd ] && [ -f examples/section.jcd ] || "$BUILD_DIR/bin/make_examples" examples
"$BUILD_DIR/bin/jcad" --plugins "$BUILD_DIR/plugins" --list-plugins --script examples/demo.jcs </dev/null
"$BUILD_DIR/bin/jcad" --plugins "$BUILD_DIR/plugins" --script examples/ring_maker.jcs </dev/null
# The modelling window on the result with Gifiamerk's live preview, written
# by the window itself under a virtual display (Xvfb with Mesa's software
# OpenGL).
if command -v xvfb-run >/dev/null 2>&1; then
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$BUILD_DIR/bin/jcad" --plugins "$BUILD_DIR/plugins" --window --open out/ring-stones.jcd \
    --view perspective --script examples/window.jcs --screenshot out/window.png </dev/null
fi
echo
echo "Demo results:"
ls -l out/
