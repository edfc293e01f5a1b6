#!/usr/bin/env bash
# A long run of the tracker on replayed photographs (faces that come, go and
# jump; a new picture every frame, detection on each), with a receiver
# counting its datagrams on 127.0.0.1:12345:
#   - FRAMES drawn frames in the normal build: datagrams received against
#     3 per drawn frame, and resident memory after the first 100 frames
#     against the end and the peak;
#   - LEAK_FRAMES frames in the sanitized build, ended with Escape:
#     LeakSanitizer's verdict on the program's own memory at exit.
#   bench/soak.sh BUILD_DIR ASAN_BUILD_DIR [FRAMES] [LEAK_FRAMES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
asan_build=$(cd "${2:?sanitized build folder}" && pwd)
frames=${3:-10000}
leak_frames=${4:-300}
source "$root/bench/lib.sh"
bench_private_network "$0" "$build" "$asan_build" "$frames" "$leak_frames"

i=0
for photo in astronaut messi basketball coffee_noface; do
  cp "$root/tests/fixtures/$photo.png" "$work/frame_00$i.png"
  i=$((i + 1))
done

bench_start_xvfb
export DISPLAY=$display

swaps() { tr -d ' ' 2>/dev/null <"$work/swaps" || echo 0; }
rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# Runs the replay from folder $1 with extra environment $3... until $2 frames
# are drawn, then presses Escape. Leaves the exit status in `status` and the
# program's output in $work/err.
soak() {
  local dir=$1 target=$2 app
  shift 2
  rm -f "$work/swaps"
  bench_start app "$work/err" env -C "$dir" "$@" SWAP_COUNTER_FILE="$work/swaps" \
    LD_PRELOAD="$build/bench/libswap_counter.so${EXTRA_PRELOAD:+:$EXTRA_PRELOAD}" \
    ./facetracker-replay "$work/frame_%03d.png"
  baseline=0 peak=0 last=0
  while kill -0 "$app" 2>/dev/null && [[ $(swaps) -lt $target ]]; do
    sleep 1  # memory is sampled once a second
    local now rss
    now=$(swaps); rss=$(rss_kib "$app")
    if [[ $baseline -eq 0 && $now -ge 100 ]]; then baseline=$rss; fi
    [[ $rss -gt $peak ]] && peak=$rss
    last=$rss
  done
  xdotool mousemove 100 100 key Escape
  status=0
  bench_wait "$app" || status=$?
}

echo "soak: $frames frames, normal build"
counter=""
bench_count_reports counter 100000 "$work/udp"
start=$(date +%s)
soak "$build" "$frames"
# The program has ended: the counter takes what is queued, then prints.
bench_stop "$counter" || true
drawn=$(swaps)
received=$(awk '/^datagrams/ { print $2 }' "$work/udp")
disorder=$(awk '/^out of order/ { print $4 }' "$work/udp")
echo "  ran $(( $(date +%s) - start )) s, exit status $status"
echo "  drawn frames: $drawn; datagrams received: $received (expected $((3 * drawn)), $disorder out of order)"
echo "  resident memory: $baseline KiB after 100 frames, $last KiB at the end, $peak KiB at most" \
     "(growth $(( (peak - baseline) )) KiB)"

echo "soak: $leak_frames frames, sanitized build (LeakSanitizer at exit)"
EXTRA_PRELOAD="$asan_build/tests/libkeep_gl_driver.so" soak "$asan_build" "$leak_frames" \
  ASAN_OPTIONS=verify_asan_link_order=0 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
if grep -q "LeakSanitizer" "$work/err"; then
  echo "  LEAKS (exit status $status):"; grep -A12 "LeakSanitizer" "$work/err" | head -40
else
  echo "  exit status $status, no leak reported"
fi
