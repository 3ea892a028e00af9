#!/usr/bin/env bash
# The window tests' launcher: runs the test program on an X server of its
# own (Xvfb, 1280 x 1024, Mesa's software OpenGL), so that ctest runs the
# window tests side by side, each as its own entry.
#
#   window_test_launcher.sh PROGRAM [ARGS...]   runs PROGRAM on a server
#   window_test_launcher.sh start DIR COUNT     starts COUNT servers for this run
#   window_test_launcher.sh stop DIR            stops this run's servers
#
# A run is the process that starts the launcher (ctest): its servers live in
# DIR/run.PID, so two runs of one build folder at once each keep their own,
# and a run's servers stop with it even when its clean-up never comes. With
# JCAD_XVFB_POOL=DIR (the ctest fixture) each program takes a server of its
# run's pool for itself (a lock per server); else it starts one for itself.
# A program whose server is gone, before or while it runs, fails with a line
# that says so, whatever the program said. Listing the tests needs no display.
set -u
readonly SCREEN=(-screen 0 1280x1024x24 -nolisten tcp -noreset)
readonly ME="window_test_launcher"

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

# Whether the server of PIDFILE still runs and serves DISPLAY. A server that
# ended but was never reaped (its parent gone, under an init that does not
# reap) is gone, though its pid answers and a new server may hold its number.
server_alive() {  # PIDFILE DISPLAY
  local pid stat
  pid="$(cat "$1" 2>/dev/null)" || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$2" ] || return 1
  stat="$(cat "/proc/$pid/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"
  case "${stat%% *}" in Z | X) return 1 ;; esac
}

stop_servers() {  # RUNDIR
  for p in "$1"/pid.*; do [ -f "$p" ] && kill "$(cat "$p")" 2>/dev/null; done
  rm -rf "$1"
}

# Runs PROGRAM on the server of PIDFILE at DISPLAY; its exit code, or 1 with
# a line naming the server (after its log's last lines) when it stopped
# meanwhile.
run_on() {  # PIDFILE DISPLAY LOG PROGRAM [ARGS...]
  local pidfile="$1" number="$2" log="$3" rc
  shift 3
  DISPLAY=":$number" "$@"
  rc=$?
  if ! server_alive "$pidfile" "$number"; then
    tail -n 5 "$log" >&2 2>/dev/null
    echo "$ME: the X server :$number (pid $(cat "$pidfile" 2>/dev/null)) stopped while $1 ran on it" >&2
    return 1
  fi
  return $rc
}

case "${1:-}" in
  start)
    dir="$2"
    run="$dir/run.$PPID"
    mkdir -p "$dir" || exit 1
    # Runs that have ended leave no servers (their guard stopped them).
    for r in "$dir"/run.*; do
      [ -d "$r" ] && ! kill -0 "${r##*.}" 2>/dev/null && rm -rf "$r"
    done
    rm -rf "$run" && mkdir -p "$run" || exit 1
    for i in $(seq 1 "$3"); do
      (number="$(start_server "$run/log.$i" "$run/pid.$i")" && [ -n "$number" ] && echo "$number" >"$run/$i.display") &
    done
    wait
    ls "$run"/*.display >/dev/null 2>&1 || { cat "$run"/log.* >&2; echo "no X server started" >&2; stop_servers "$run"; exit 1; }
    # The servers end with the run.
    setsid "$0" guard "$run" "$PPID" </dev/null >/dev/null 2>&1 &
    exit 0
    ;;
  stop)
    stop_servers "$2/run.$PPID"
    rmdir "$2" 2>/dev/null
    exit 0
    ;;
  guard)
    while kill -0 "$3" 2>/dev/null && [ -d "$2" ]; do sleep 1; done
    stop_servers "$2"
    exit 0
    ;;
esac

for a in "$@"; do
  [ "$a" = "--gtest_list_tests" ] && exec "$@"
done
export LIBGL_ALWAYS_SOFTWARE=1
pool="${JCAD_XVFB_POOL:-}"
run="$pool/run.$PPID"
if [ -n "$pool" ] && ls "$run"/*.display >/dev/null 2>&1; then
  # A free server of the run's pool, held until the program ends.
  while :; do
    alive=0
    for d in "$run"/*.display; do
      [ -f "$d" ] || continue
      i="$(basename "$d" .display)"
      number="$(cat "$d")"
      server_alive "$run/pid.$i" "$number" || continue
      alive=1
      exec 9>"$run/$i.lock" || continue
      if flock -n 9; then
        run_on "$run/pid.$i" "$number" "$run/log.$i" "$@"
        exit $?
      fi
      exec 9>&-
    done
    if [ "$alive" = 0 ]; then
      echo "$ME: no X server of this run is left in $run (stopped or removed); $1 cannot run" >&2
      exit 1
    fi
    sleep 0.1
  done
fi
dir="$(mktemp -d)"
trap 'kill "$(cat "$dir/pid" 2>/dev/null)" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT
number="$(start_server "$dir/log" "$dir/pid")"
if [ -z "$number" ]; then
  cat "$dir/log" >&2
  echo "$ME: Xvfb did not start" >&2
  exit 1
fi
run_on "$dir/pid" "$number" "$dir/log" "$@"
