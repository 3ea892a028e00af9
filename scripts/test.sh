#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the tests.
set -euo pipefail
. "$(dirname "$0")/setup.sh"

install_missing
build_all
if ! ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" </dev/null; then
  # The failed tests' own output once more, last, where a log cut to its
  # tail still shows why.
  tmp="$BUILD_DIR/Testing/Temporary"
  echo "nproc $(nproc); load $(cut -d' ' -f1-3 /proc/loadavg)"
  sed -n 's/^[0-9]*:\(.*\)$/\1/p' "$tmp/LastTestsFailed.log" 2>/dev/null | while read -r name; do
    echo "=== $name"
    awk -v t="$name" 'BEGIN {s = "Testing: " t}
                      length($0) >= length(s) && substr($0, length($0) - length(s) + 1) == s {on = 1}
                      on {print} on && index($0, "\"" t "\" time elapsed") {on = 0}' "$tmp/LastTest.log" | tail -n 60
  done
  exit 8
fi
