#!/usr/bin/env bash
# facetracker-replay with its window (under a private Xvfb) against
# --no-window (no DISPLAY), on the same replay of a face in every frame, in
# one run: frames per second, the program's CPU time per frame, and the X
# server's. Each mode runs REPETITIONS times, alternating, first on every
# core and then pinned to core 0 (taskset -c 0); medians are printed.
# Frames are counted as reports reaching 127.0.0.1:12345 (three datagrams
# each), from the first one on: the same measure in both modes.
#   bench/window_modes.sh BUILD_DIR [SECONDS] [REPETITIONS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-10}
reps=${3:-3}
source "$root/bench/lib.sh"
bench_private_network "$0" "$build" "$seconds" "$reps"

mkdir -p "$work/face"
cp "$root/tests/fixtures/astronaut.png" "$work/face/frame_000.png"
replay=("$build/facetracker-replay" "$work/face/frame_%03d.png")
hz=$(getconf CLK_TCK)

# measure MODE PIN: prints "fps cpu_ms_per_frame xserver_ms_per_frame cpu_percent".
measure() {
  local mode=$1 pin=$2 launch=() app counter
  [[ $pin == core0 ]] && launch=(taskset -c 0)
  cd "$build"
  xvfb=""
  bench_count_reports counter "$seconds" "$work/udp"
  if [[ $mode == window ]]; then
    bench_start_xvfb
    [[ $pin == core0 ]] && taskset -pc 0 "$xvfb" >/dev/null
    bench_start app "$work/out" env DISPLAY="$display" "${launch[@]}" "${replay[@]}"
  else
    bench_start app "$work/out" env -u DISPLAY "${launch[@]}" "${replay[@]}" --no-window
  fi
  bench_warm_up "$work/udp" "$app" "$work/out"
  local c0 x0=0 t0 c1 x1=0 t1
  c0=$(ticks "$app"); [[ -n $xvfb ]] && x0=$(ticks "$xvfb"); t0=$(date +%s.%N)
  sleep "$seconds"  # the span measured
  c1=$(ticks "$app"); [[ -n $xvfb ]] && x1=$(ticks "$xvfb"); t1=$(date +%s.%N)
  bench_wait "$counter"
  local status=0
  bench_stop "$app" || status=$?
  [[ $status == 0 ]] || echo "warning: $mode ended with status $status" >&2
  [[ -z $xvfb ]] || bench_stop "$xvfb" || true
  awk -v c0="$c0" -v c1="$c1" -v x0="$x0" -v x1="$x1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    '/^datagrams/ { frames = $2 / 3 }
     END { t = t1 - t0; cpu = (c1 - c0) / hz; x = (x1 - x0) / hz;
           printf "%.2f %.2f %.2f %.1f\n", frames / t, 1000 * cpu / frames, 1000 * x / frames, 100 * cpu / t }' \
    "$work/udp"
}

bench_machine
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
