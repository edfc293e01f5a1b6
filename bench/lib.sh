# shellcheck shell=bash
# What the benchmark scripts share; sourced, not run:
#   source "$(dirname "$0")/lib.sh"
# Sourcing makes `work`, a folder removed on exit, and stops on exit every
# program started with bench_start that is still running. The functions that
# count reports use bench/udp_count of the build folder in `build`.

work=$(mktemp -d)
bench_pids=()

bench_cleanup() {
  local pid
  for pid in "${bench_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${bench_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  bench_pids=()
  rm -rf "$work"
}
trap bench_cleanup EXIT

# bench_private_network SCRIPT ARGS...: as root, runs SCRIPT ARGS... again in
# a network of its own (loopback alone, up), where no other program's reports
# reach 127.0.0.1:12345, and never returns; otherwise (or already there)
# returns at once.
bench_private_network() {
  if [[ -z ${FACETRACKER_BENCH_NETWORK:-} && $(id -u) == 0 ]]; then
    rm -rf "$work"  # the run in the new network makes its own
    exec env FACETRACKER_BENCH_NETWORK=private unshare -n bash -c 'ip link set lo up && exec "$0" "$@"' "$@"
  fi
}

# The machine and its load, as the tables' first line.
bench_machine() {
  echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)," \
       "load $(cut -d' ' -f1-3 /proc/loadavg)"
}

# bench_start VAR OUTPUT COMMAND...: COMMAND in the background, its standard
# output and error into the file OUTPUT, its input from /dev/null; its
# process id in the variable VAR.
bench_start() {
  local var=$1 output=$2
  shift 2
  "$@" >"$output" 2>&1 </dev/null &
  bench_pids+=("$!")
  printf -v "$var" '%s' "$!"
}

bench_forget() {
  local pid kept=()
  for pid in "${bench_pids[@]}"; do [[ $pid == "$1" ]] || kept+=("$pid"); done
  bench_pids=("${kept[@]}")
}

# bench_wait PID: waits for a program started with bench_start to end by
# itself; returns its exit status.
bench_wait() {
  local status=0
  wait "$1" || status=$?
  bench_forget "$1"
  return "$status"
}

# bench_stop PID: ends a program started with bench_start with SIGTERM and
# waits for it; returns its exit status.
bench_stop() {
  kill -TERM "$1" 2>/dev/null || true
  bench_wait "$1"
}

# bench_wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it
# succeeds (status 0) or SECONDS have passed (status 1).
bench_wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# bench_start_xvfb: a private X server on a display it picks itself, up and
# listening; sets `xvfb` (its process id) and `display` (":N"). -noreset: a
# client that leaves (xdotool) does not reset it under another.
bench_start_xvfb() {
  local fifo number fd
  fifo=$(mktemp -u "$work/displayfd.XXXXXX")
  mkfifo "$fifo"
  # Open for reading and writing, which does not wait for a writer.
  exec {fd}<>"$fifo"
  bench_start xvfb /dev/null Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo"
  # Xvfb writes the display's number and a line feed once it listens.
  if ! read -r -t 60 -u "$fd" number; then
    exec {fd}<&-
    echo "Xvfb did not start within 60 s" >&2
    return 1
  fi
  exec {fd}<&-
  # shellcheck disable=SC2034  # for the scripts
  display=":$number"
}

# bench_count_reports VAR SECONDS OUTPUT: counts the report datagrams that
# reach 127.0.0.1:12345 for SECONDS from the first one (bench/udp_count),
# into OUTPUT; its process id in VAR. Started before the program it counts,
# so that the port is bound when the first report comes.
bench_count_reports() {
  bench_start "$1" "$3" "$build/bench/udp_count" 12345 "$2"
}

# bench_warm_up OUTPUT PID PROGRAM_OUTPUT: the warm-up, until the counter
# writing OUTPUT has the first report datagram of the program PID: it is past
# its start (the classifier, the landmark model, a window, the first frame).
# Fails, with the program's output, if the program ends first or after 120 s.
bench_warm_up() {
  local output=$1 pid=$2 program_output=$3
  bench_wait_until 120 bench_first_or_gone "$output" "$pid" || true
  grep -q '^first$' "$output" && return 0
  echo "no report datagram from ${pid}: $(cat "$program_output")" >&2
  return 1
}

bench_first_or_gone() { grep -q '^first$' "$1" || ! kill -0 "$2" 2>/dev/null; }

# ticks PID: the CPU time a process has used, user and system, in clock ticks
# (getconf CLK_TCK a second).
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# The median of numbers read one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
