#!/usr/bin/env bash
# Runs a program of the build under a private Xvfb for a while and prints the
# frames per second it draws (counted at the buffer swap), the CPU it uses,
# and the report datagrams that reach 127.0.0.1:12345.
#   bench/program_rates.sh BUILD_DIR SECONDS [PROGRAM ARGS...]   (default: ./facetracker)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-5}
shift 2 || shift $#
program=("${@:-./facetracker}")

work=$(mktemp -d)
app="" xvfb="" counter=""
cleanup() {
  for pid in $app $counter $xvfb; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"

cd "$build"
DISPLAY=$display SWAP_COUNTER_FILE="$work/swaps" LD_PRELOAD="$build/bench/libswap_counter.so" \
  "${program[@]}" >"$work/out" 2>&1 </dev/null &
app=$!

count() { tr -d ' ' <"$work/swaps" 2>/dev/null || echo 0; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }

# Let it start (window, classifier, camera probe) before measuring.
sleep 1.5
"$build/bench/udp_count" 12345 "$seconds" >"$work/udp" &
counter=$!
ticks_per_second=$(getconf CLK_TCK)
f0=$(count); c0=$(cpu_ticks); t0=$(date +%s.%N)
sleep "$seconds"
f1=$(count); c1=$(cpu_ticks); t1=$(date +%s.%N)
wait "$counter"
counter=""

awk -v f0="$f0" -v f1="$f1" -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$ticks_per_second" \
  'BEGIN { t = t1 - t0;
           printf "frames per second: %.2f\n", (f1 - f0) / t;
           printf "cpu use: %.1f %% of one core\n", 100 * (c1 - c0) / hz / t }'
awk '/^datagrams/ { printf "report datagrams: %s", $2 }
     /^per second/ { printf " (%s per second", $3 }
     /^out of order/ { printf ", %s out of order)\n", $4 }' "$work/udp"
