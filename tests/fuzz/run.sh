#!/usr/bin/env bash
# Runs each libFuzzer target for SECONDS over a copy of its committed seed
# corpus (tests/fuzz/corpus/<target>), one after the other, one job each.
# Prints each target's executions; exits non-zero if any target crashed,
# hung or failed a check. The inputs that did are kept in
# BUILD_DIR/fuzz-artifacts/<target>/ with the fuzzer's log.
#
#   tests/fuzz/run.sh BUILD_DIR SECONDS
# BUILD_DIR is a build folder configured with CC=clang CXX=clang++
# -DFACETRACKER_FUZZ=ON in which the target `fuzzers` has been built.
set -uo pipefail

if [[ $# -ne 2 || ! "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
targets=(fuzz_osc fuzz_finder fuzz_cascade fuzz_landmark_model)

work=$(mktemp -d "${TMPDIR:-/tmp}/facetracker-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=()
has_artifacts() {
  local kind
  for kind in crash timeout oom leak; do
    compgen -G "$1/$kind-*" >/dev/null && return 0
  done
  return 1
}
for target in "${targets[@]}"; do
  binary="$build/tests/fuzz/$target"
  if [[ ! -x "$binary" ]]; then
    echo "$target: not built ($binary)" >&2
    failed+=("$target")
    continue
  fi
  corpus="$work/$target/corpus"
  mkdir -p "$corpus"
  cp "$here/corpus/$target/"* "$corpus/" 2>/dev/null || true
  log="$work/$target/log"
  # Run from the scratch folder, with temporary files there too, so that
  # nothing lands in the source tree or stays behind after a crash.
  # -timeout: one input taking 10 s counts as a hang.
  start=$(date +%s)
  (cd "$work/$target" &&
    TMPDIR="$work/$target" "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$work/$target/" "$corpus" >"$log" 2>&1)
  status=$?
  elapsed=$(($(date +%s) - start))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  echo "$target: ${runs:-?} executions in ${elapsed} s (${speed:-?} exec/s), exit status $status"
  grep "^$target: " "$log" || true
  if [[ $status -ne 0 ]] || has_artifacts "$work/$target"; then
    kept="$build/fuzz-artifacts/$target"
    mkdir -p "$kept"
    cp "$log" "$kept/log"
    cp "$work/$target"/{crash,timeout,oom,leak}-* "$kept/" 2>/dev/null || true
    echo "$target FAILED; its log and inputs are in $kept. The end of the log:" >&2
    grep -v -e '^#[0-9]' -e '^INFO: ' "$log" | tail -40 >&2
    failed+=("$target")
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing passed: ${targets[*]}, ${seconds} s each"
