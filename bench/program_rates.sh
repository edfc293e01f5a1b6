#!/usr/bin/env bash
# Runs a program of the build under a private Xvfb for a while and prints the
# frames per second it draws (counted at the buffer swap), the CPU it uses,
# and the report datagrams that reach 127.0.0.1:12345, from the first one on.
#   bench/program_rates.sh BUILD_DIR SECONDS [PROGRAM ARGS...]   (default: ./facetracker)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-5}
shift 2 || shift $#
program=("${@:-./facetracker}")
source "$root/bench/lib.sh"
bench_private_network "$0" "$build" "$seconds" "${program[@]}"

app="" counter=""
bench_start_xvfb
cd "$build"
bench_count_reports counter "$seconds" "$work/udp"
bench_start app "$work/out" env DISPLAY="$display" SWAP_COUNTER_FILE="$work/swaps" \
  LD_PRELOAD="$build/bench/libswap_counter.so" "${program[@]}"

count() { tr -d ' ' 2>/dev/null <"$work/swaps" || echo 0; }

# Until it sends (window, classifier, camera probe), then measured.
bench_warm_up "$work/udp" "$app" "$work/out"
ticks_per_second=$(getconf CLK_TCK)
f0=$(count); c0=$(ticks "$app"); t0=$(date +%s.%N)
sleep "$seconds"  # the span measured
f1=$(count); c1=$(ticks "$app"); t1=$(date +%s.%N)
bench_wait "$counter"

awk -v f0="$f0" -v f1="$f1" -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$ticks_per_second" \
  'BEGIN { t = t1 - t0;
           printf "frames per second: %.2f\n", (f1 - f0) / t;
           printf "cpu use: %.1f %% of one core\n", 100 * (c1 - c0) / hz / t }'
awk '/^datagrams/ { printf "report datagrams: %s", $2 }
     /^per second/ { printf " (%s per second", $3 }
     /^out of order/ { printf ", %s out of order)\n", $4 }' "$work/udp"
