#!/usr/bin/env bash
# The window tests' launcher: runs the test program on an X server of its
# own (Xvfb, 1280 x 1024, Mesa's software OpenGL), so that ctest runs the
# window tests side by side, each as its own entry.
#
#   window_test_launcher.sh PROGRAM [ARGS...]   runs PROGRAM on a server
#   window_test_launcher.sh start DIR COUNT     starts COUNT servers in DIR
#   window_test_launcher.sh stop DIR            stops them
#
# With JCAD_XVFB_POOL=DIR (servers started by `start`, the ctest fixture)
# each run takes a server of the pool for itself (a lock per server); else
# it starts one for itself. Listing the tests needs no display.
set -u
readonly SCREEN=(-screen 0 1280x1024x24 -nolisten tcp -noreset)

# Starts one server; prints its display number (empty when it did not start).
start_server() {  # LOG PIDFILE
  local number="" fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  setsid Xvfb -displayfd 3 "${SCREEN[@]}" 3>"$fifo" </dev/null >"$1" 2>&1 &
  echo $! >"$2"
  # The server writes its number once it takes clients.
  read -r -t 30 number <"$fifo"
  rm -f "$fifo"
  [[ "$number" =~ ^[0-9]+$ ]] && echo "$number"
}

case "${1:-}" in
  start)
    dir="$2"
    rm -rf "$dir" && mkdir -p "$dir" || exit 1
    for i in $(seq 1 "$3"); do
      (number="$(start_server "$dir/log.$i" "$dir/pid.$i")" && [ -n "$number" ] && echo "$number" >"$dir/$i.display") &
    done
    wait
    ls "$dir"/*.display >/dev/null 2>&1 || { cat "$dir"/log.* >&2; echo "no X server started" >&2; exit 1; }
    exit 0
    ;;
  stop)
    for p in "$2"/pid.*; do [ -f "$p" ] && kill "$(cat "$p")" 2>/dev/null; done
    rm -rf "$2"
    exit 0
    ;;
esac

for a in "$@"; do
  [ "$a" = "--gtest_list_tests" ] && exec "$@"
done
export LIBGL_ALWAYS_SOFTWARE=1
pool="${JCAD_XVFB_POOL:-}"
if [ -n "$pool" ] && ls "$pool"/*.display >/dev/null 2>&1; then
  # A free server of the pool, held until the program ends.
  while :; do
    for d in "$pool"/*.display; do
      exec 9>"${d%.display}.lock"
      if flock -n 9; then
        DISPLAY=":$(cat "$d")" "$@"
        exit $?
      fi
      exec 9>&-
    done
    sleep 0.1
  done
fi
dir="$(mktemp -d)"
trap 'kill "$(cat "$dir/pid" 2>/dev/null)" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT
number="$(start_server "$dir/log" "$dir/pid")"
if [ -z "$number" ]; then
  cat "$dir/log" >&2
  echo "window_test_launcher: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
