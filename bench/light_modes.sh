#!/usr/bin/env bash
# facetracker-replay without a window on a replay of one face in every frame,
# in its default mode and in each lighter one, in one run, alternating: frames
# per second and the program's CPU time per frame, on every core and pinned
# to core 0 (taskset -c 0). Each mode runs REPETITIONS times; medians are
# printed, and each mode's CPU per frame as a ratio to the default's. Frames
# are counted as reports reaching 127.0.0.1:12345 (three datagrams each),
# from the first one on.
#   bench/light_modes.sh BUILD_DIR [SECONDS] [REPETITIONS] [PICTURE]
# PICTURE: a 320 x 240 photograph (default tests/fixtures/astronaut.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-10}
reps=${3:-3}
picture=$(realpath "${4:-$root/tests/fixtures/astronaut.png}")
source "$root/bench/lib.sh"
bench_private_network "$0" "$build" "$seconds" "$reps" "$picture"

lbp=/usr/share/opencv4/lbpcascades/lbpcascade_frontalface_improved.xml
labels=(
  "default"
  "--search-near"
  "--search-near --full-search-every 30 (recommended)"
  "--min-face 40"
  "--min-face 60"
  "--max-face 100"
  "--cascade (LBP improved)"
  "--fps 15"
)
options=(
  ""
  "--search-near"
  "--search-near --full-search-every 30"
  "--min-face 40"
  "--min-face 60"
  "--max-face 100"
  "--cascade $lbp"
  "--fps 15"
)

mkdir -p "$work/face"
cp "$picture" "$work/face/frame_000.png"
hz=$(getconf CLK_TCK)

# measure MODE_INDEX PIN: prints "fps cpu_ms_per_frame cpu_percent".
measure() {
  local extra launch=() app counter
  read -r -a extra <<<"${options[$1]}"
  [[ $2 == core0 ]] && launch=(taskset -c 0)
  cd "$build"
  bench_count_reports counter "$seconds" "$work/udp"
  bench_start app "$work/out" env -u DISPLAY "${launch[@]}" ./facetracker-replay "$work/face/frame_%03d.png" \
    --no-window "${extra[@]}"
  bench_warm_up "$work/udp" "$app" "$work/out"
  local c0 t0 c1 t1
  c0=$(ticks "$app"); t0=$(date +%s.%N)
  sleep "$seconds"  # the span measured
  c1=$(ticks "$app"); t1=$(date +%s.%N)
  bench_wait "$counter"
  local status=0
  bench_stop "$app" || status=$?
  [[ $status == 0 ]] || echo "warning: ${labels[$1]} ended with status $status: $(cat "$work/out")" >&2
  awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    '/^datagrams/ { frames = $2 / 3 }
     END { t = t1 - t0; cpu = (c1 - c0) / hz;
           printf "%.2f %.2f %.1f\n", frames / t, 1000 * cpu / frames, 100 * cpu / t }' "$work/udp"
}

bench_machine
echo "replay of $(basename "$picture") in every frame, --no-window; $seconds s per run, $reps runs per mode (medians)"
echo
for pin in all core0; do
  for ((r = 0; r < reps; ++r)); do
    for i in "${!labels[@]}"; do measure "$i" "$pin" >>"$work/$i-$pin"; done
  done
done

base=$(cut -d' ' -f2 "$work/0-all" | median)
printf "| %-58s | %8s | %12s | %8s | %7s | %14s |\n" "facetracker-replay --no-window" frames/s "CPU ms/frame" "vs default" CPU "frames/s, 1 core"
echo "|------------------------------------------------------------|----------|--------------|----------|---------|------------------|"
for i in "${!labels[@]}"; do
  ms=$(cut -d' ' -f2 "$work/$i-all" | median)
  printf "| %-58s | %8s | %12s | %8s | %7s | %16s |\n" "${labels[$i]}" "$(cut -d' ' -f1 "$work/$i-all" | median)" "$ms" \
    "$(awk -v a="$ms" -v b="$base" 'BEGIN { printf "%.3f", a / b }')" "$(cut -d' ' -f3 "$work/$i-all" | median) %" \
    "$(cut -d' ' -f1 "$work/$i-core0" | median)"
done
