#!/usr/bin/env bash
# README's Layout says what the build says: its picture of the libraries'
# links is the one the configure step drew from them (layout.txt), and it
# names every source file of every room.
#   readme_layout.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1 build_dir=$2
readme=$source_dir/README.md
status=0

# The Layout section, and the first fenced block in it.
section=$(awk '/^## Layout/ { on = 1; next } on && /^## / { exit } on' "$readme")
block=$(awk '/^```/ { if (inside) exit; inside = 1; next } inside' <<<"$section")
if ! diff <(printf '%s\n' "$block") "$build_dir/layout.txt" >/dev/null; then
  echo "README's Layout block differs from the build's links (< README, > $build_dir/layout.txt):"
  diff <(printf '%s\n' "$block") "$build_dir/layout.txt"
  status=1
fi

for room in app tracking reports detection gestures osc kit/core kit/video kit/videofile kit/window; do
  for file in "$source_dir/$room"/*.h "$source_dir/$room"/*.cpp; do
    [[ -e $file ]] || continue
    name=$(basename "${file%.*}")
    if ! grep -q "\`$name\`" <<<"$section"; then
      echo "README's Layout does not name $room/$(basename "$file") (as \`$name\`)"
      status=1
    fi
  done
done
exit $status
