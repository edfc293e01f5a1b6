#!/usr/bin/env bash
# facetracker-replay without a window, the default against --track
# --gestures (faces followed by their landmarks, each fitted and checked on
# every camera frame, the whole picture searched every 30th), in one run,
# alternating: the program's CPU time per drawn report on a large face
# (astronaut, 122 px), a small one (basketball, 32 px) and four faces (55 px,
# on a textured picture: bench/crowd_picture; --faces 4 in both modes). Each mode runs REPETITIONS times; medians
# are printed, and --track's CPU per frame as a ratio to the default's on the
# same picture. Reports are counted as /face/x datagrams reaching
# 127.0.0.1:12345.
#   bench/track_modes.sh BUILD_DIR [SECONDS] [REPETITIONS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-8}
reps=${3:-3}
source "$root/bench/lib.sh"
bench_private_network "$0" "$build" "$seconds" "$reps"

scenes=(large small four)
mkdir -p "$work/large" "$work/small" "$work/four"
cp "$root/tests/fixtures/astronaut.png" "$work/large/frame_000.png"
cp "$root/tests/fixtures/basketball.png" "$work/small/frame_000.png"
"$build/bench/crowd_picture" 4 "$work/four/frame_000.png"
hz=$(getconf CLK_TCK)

# measure SCENE MODE: prints "fps cpu_ms_per_frame".
measure() {
  local scene=$1 mode=$2 extra=() app counter
  [[ $scene == four ]] && extra+=(--faces 4)
  [[ $mode == track ]] && extra+=(--track --gestures)
  cd "$build"
  bench_count_reports counter "$seconds" "$work/udp"
  bench_start app "$work/out" env -u DISPLAY ./facetracker-replay "$work/$scene/frame_%03d.png" --no-window \
    "${extra[@]}"
  bench_warm_up "$work/udp" "$app" "$work/out"
  local c0 t0 c1 t1
  c0=$(ticks "$app"); t0=$(date +%s.%N)
  sleep "$seconds"  # the span measured
  c1=$(ticks "$app"); t1=$(date +%s.%N)
  bench_wait "$counter"
  local status=0
  bench_stop "$app" || status=$?
  [[ $status == 0 ]] || echo "warning: $scene $mode ended with status $status: $(cat "$work/out")" >&2
  awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    '/^reports/ { frames = $2 }
     END { t = t1 - t0; printf "%.2f %.2f\n", frames / t, 1000 * (c1 - c0) / hz / frames }' "$work/udp"
}

bench_machine
echo "replay of one picture in every frame, --no-window; $seconds s per run, $reps runs per mode (medians)"
echo
for ((r = 0; r < reps; ++r)); do
  for scene in "${scenes[@]}"; do
    for mode in default track; do measure "$scene" "$mode" >>"$work/$scene-$mode"; done
  done
done

printf "| %-40s | %8s | %12s | %10s |\n" "facetracker-replay --no-window" frames/s "CPU ms/frame" "vs default"
echo "|------------------------------------------|----------|--------------|------------|"
for scene in "${scenes[@]}"; do
  base=$(cut -d' ' -f2 "$work/$scene-default" | median)
  for mode in default track; do
    label="$scene: $([[ $mode == default ]] && echo default || echo "--track --gestures")"
    [[ $scene == four ]] && label="$label, --faces 4"
    cpu=$(cut -d' ' -f2 "$work/$scene-$mode" | median)
    printf "| %-40s | %8s | %12s | %10s |\n" "$label" "$(cut -d' ' -f1 "$work/$scene-$mode" | median)" "$cpu" \
      "$(awk -v a="$cpu" -v b="$base" 'BEGIN { printf "%.3f", a / b }')"
  done
done
