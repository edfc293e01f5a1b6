#!/usr/bin/env bash
# facetracker-replay with its window (under a private Xvfb) against
# --no-window (no DISPLAY), on the same replay of a face in every frame, in
# one run: frames per second, the program's CPU time per frame, and the X
# server's. Each mode runs REPETITIONS times, alternating, first on every
# core and then pinned to core 0 (taskset -c 0); medians are printed.
# Frames are counted as reports reaching 127.0.0.1:12345 (three datagrams
# each): the same measure in both modes.
#   bench/window_modes.sh BUILD_DIR [SECONDS] [REPETITIONS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-10}
reps=${3:-3}

# As root, in a network of its own: no other program's reports are counted.
if [[ -z "${WINDOW_MODES_NETWORK:-}" && $(id -u) == 0 ]]; then
  exec env WINDOW_MODES_NETWORK=private unshare -n bash -c 'ip link set lo up && exec "$0" "$@"' \
    "$0" "$build" "$seconds" "$reps"
fi

work=$(mktemp -d)
app="" xvfb="" counter=""
stop_all() {
  for pid in $app $counter $xvfb; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  app="" counter="" xvfb=""
}
trap 'stop_all; rm -rf "$work"' EXIT

mkdir -p "$work/face"
cp "$root/tests/fixtures/astronaut.png" "$work/face/frame_000.png"
replay=("$build/facetracker-replay" "$work/face/frame_%03d.png")
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

start_xvfb() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  display=":$(head -n1 "$work/display")"
}

# measure MODE PIN: prints "fps cpu_ms_per_frame xserver_ms_per_frame cpu_percent".
measure() {
  local mode=$1 pin=$2 launch=()
  [[ $pin == core0 ]] && launch=(taskset -c 0)
  cd "$build"
  if [[ $mode == window ]]; then
    start_xvfb
    [[ $pin == core0 ]] && taskset -pc 0 "$xvfb" >/dev/null
    DISPLAY=$display "${launch[@]}" "${replay[@]}" >"$work/out" 2>&1 </dev/null &
  else
    env -u DISPLAY "${launch[@]}" "${replay[@]}" --no-window >"$work/out" 2>&1 </dev/null &
  fi
  app=$!
  sleep 2  # classifier, camera, first frames
  "$build/bench/udp_count" 12345 "$seconds" >"$work/udp" &
  counter=$!
  local c0 x0=0 t0 c1 x1=0 t1
  c0=$(ticks "$app"); [[ -n $xvfb ]] && x0=$(ticks "$xvfb"); t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(ticks "$app"); [[ -n $xvfb ]] && x1=$(ticks "$xvfb"); t1=$(date +%s.%N)
  wait "$counter"; counter=""
  kill -TERM "$app"
  local status=0
  wait "$app" || status=$?
  app=""
  [[ $status == 0 ]] || echo "warning: $mode ended with status $status" >&2
  stop_all
  awk -v c0="$c0" -v c1="$c1" -v x0="$x0" -v x1="$x1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    '/^datagrams/ { frames = $2 / 3 }
     END { t = t1 - t0; cpu = (c1 - c0) / hz; x = (x1 - x0) / hz;
           printf "%.2f %.2f %.2f %.1f\n", frames / t, 1000 * cpu / frames, 1000 * x / frames, 100 * cpu / t }' \
    "$work/udp"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "replay: a face in every frame; $seconds s per run, $reps runs per mode (medians)"
echo
for pin in all core0; do
  for ((r = 0; r < reps; ++r)); do
    for mode in window nowindow; do measure "$mode" "$pin" >>"$work/$mode-$pin"; done
  done
done

printf "| %-28s | %8s | %12s | %12s | %9s |\n" "facetracker-replay" frames/s "CPU ms/frame" "X ms/frame" "CPU"
echo "|------------------------------|----------|--------------|--------------|-----------|"
for pin in all core0; do
  for mode in window nowindow; do
    f="$work/$mode-$pin"
    label="$([[ $mode == window ]] && echo "window" || echo "--no-window"), $([[ $pin == all ]] && echo "all cores" || echo "taskset -c 0")"
    printf "| %-28s | %8s | %12s | %12s | %9s |\n" "$label" "$(cut -d' ' -f1 "$f" | median)" \
      "$(cut -d' ' -f2 "$f" | median)" "$(cut -d' ' -f3 "$f" | median)" "$(cut -d' ' -f4 "$f" | median) %"
  done
done
w=$(cut -d' ' -f2 "$work/window-all" | median); n=$(cut -d' ' -f2 "$work/nowindow-all" | median)
awk -v w="$w" -v n="$n" 'BEGIN { printf "\nCPU per frame without a window / with one (all cores): %.3f\n", n / w }'
