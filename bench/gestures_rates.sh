#!/usr/bin/env bash
# facetracker-replay without a window on a replay of a face in every frame,
# with --gestures (the landmarks fitted on every frame) and without, in one
# run, alternating: frames per second and the program's CPU time per frame.
# Each mode runs REPETITIONS times; medians are printed. Frames are counted
# as /face/x datagrams reaching 127.0.0.1:12345 (a report is three
# datagrams, four with --gestures).
#   bench/gestures_rates.sh BUILD_DIR [SECONDS] [REPETITIONS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-10}
reps=${3:-3}

# As root, in a network of its own: no other program's reports are counted.
if [[ -z "${GESTURES_RATES_NETWORK:-}" && $(id -u) == 0 ]]; then
  exec env GESTURES_RATES_NETWORK=private unshare -n bash -c 'ip link set lo up && exec "$0" "$@"' \
    "$0" "$build" "$seconds" "$reps"
fi

work=$(mktemp -d)
app="" counter=""
stop_all() {
  for pid in $app $counter; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  app="" counter=""
}
trap 'stop_all; rm -rf "$work"' EXIT

mkdir -p "$work/face"
cp "$root/tests/fixtures/astronaut.png" "$work/face/frame_000.png"
replay=("$build/facetracker-replay" "$work/face/frame_%03d.png" --no-window)
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure MODE: prints "fps cpu_ms_per_frame".
measure() {
  local mode=$1 extra=() per_frame=3
  [[ $mode == gestures ]] && extra=(--gestures) && per_frame=4
  cd "$build"
  env -u DISPLAY "${replay[@]}" "${extra[@]}" >"$work/out" 2>&1 </dev/null &
  app=$!
  sleep 4  # the landmark model, the classifier, the first frames
  "$build/bench/udp_count" 12345 "$seconds" >"$work/udp" &
  counter=$!
  local c0 t0 c1 t1
  c0=$(ticks "$app"); t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(ticks "$app"); t1=$(date +%s.%N)
  wait "$counter"; counter=""
  kill -TERM "$app"
  local status=0
  wait "$app" || status=$?
  app=""
  [[ $status == 0 ]] || echo "warning: $mode ended with status $status" >&2
  awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v n="$per_frame" \
    '/^datagrams/ { frames = $2 / n }
     END { t = t1 - t0; printf "%.2f %.2f\n", frames / t, 1000 * (c1 - c0) / hz / frames }' "$work/udp"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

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
