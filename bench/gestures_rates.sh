#!/usr/bin/env bash
# facetracker-replay without a window on a replay of a face in every frame,
# with --gestures (the landmarks fitted on every frame) and without, in one
# run, alternating: frames per second and the program's CPU time per frame.
# Each mode runs REPETITIONS times; medians are printed. Frames are counted
# as /face/x datagrams reaching 127.0.0.1:12345 (a report is three
# datagrams, four with --gestures), from the first datagram on.
#   bench/gestures_rates.sh BUILD_DIR [SECONDS] [REPETITIONS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-10}
reps=${3:-3}
source "$root/bench/lib.sh"
bench_private_network "$0" "$build" "$seconds" "$reps"

mkdir -p "$work/face"
cp "$root/tests/fixtures/astronaut.png" "$work/face/frame_000.png"
replay=("$build/facetracker-replay" "$work/face/frame_%03d.png" --no-window)
hz=$(getconf CLK_TCK)

# measure MODE: prints "fps cpu_ms_per_frame".
measure() {
  local mode=$1 extra=() per_frame=3 app counter
  [[ $mode == gestures ]] && extra=(--gestures) && per_frame=4
  cd "$build"
  bench_count_reports counter "$seconds" "$work/udp"
  bench_start app "$work/out" env -u DISPLAY "${replay[@]}" "${extra[@]}"
  bench_warm_up "$work/udp" "$app" "$work/out"
  local c0 t0 c1 t1
  c0=$(ticks "$app"); t0=$(date +%s.%N)
  sleep "$seconds"  # the span measured
  c1=$(ticks "$app"); t1=$(date +%s.%N)
  bench_wait "$counter"
  local status=0
  bench_stop "$app" || status=$?
  [[ $status == 0 ]] || echo "warning: $mode ended with status $status" >&2
  awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v n="$per_frame" \
    '/^datagrams/ { frames = $2 / n }
     END { t = t1 - t0; printf "%.2f %.2f\n", frames / t, 1000 * (c1 - c0) / hz / frames }' "$work/udp"
}

for ((r = 0; r < reps; ++r)); do
  for mode in plain gestures; do measure "$mode" >>"$work/$mode"; done
done

printf "| %-36s | %8s | %12s |\n" "facetracker-replay --no-window" frames/s "CPU ms/frame"
echo "|--------------------------------------|----------|--------------|"
for mode in plain gestures; do
  label=$([[ $mode == plain ]] && echo "a face in every frame" || echo "the same, --gestures")
  printf "| %-36s | %8s | %12s |\n" "$label" "$(cut -d' ' -f1 "$work/$mode" | median)" \
    "$(cut -d' ' -f2 "$work/$mode" | median)"
done
p=$(cut -d' ' -f2 "$work/plain" | median); g=$(cut -d' ' -f2 "$work/gestures" | median)
awk -v p="$p" -v g="$g" 'BEGIN { printf "\nCPU per frame with --gestures / without: %.3f\n", g / p }'
