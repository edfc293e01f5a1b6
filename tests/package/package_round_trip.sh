#!/usr/bin/env bash
# The packages as a user meets them: `make package` builds facetracker and
# facetracker-replay, lintian finds no error in either (when lintian is
# installed), their contents and dependencies are checked (the camera
# program's whole dependency closure holds no video decoding), apt-get
# installs them on this machine, the installed facetracker prints its
# version, the installed facetracker-replay started from / tracks a face
# photograph (so it found the installed cascade) and sends its report to a
# receiver on an ephemeral port, and apt-get removes both again.
#
# usage: package_round_trip.sh SOURCE_DIR WORK_DIR REPORT_RECEIVER PHOTOGRAPH
# Exit status 77 (skipped) without root or apt, or with a facetracker package
# installed already (which the test would replace and remove).
set -uo pipefail

source_dir=$1 work=$2 receiver=$3 photograph=$4
skipped=77
apt_opts=(-y -q -o DPkg::Lock::Timeout=600)

skip() { echo "skipped: $*"; exit $skipped; }
fail() { echo "FAIL: $*"; exit 1; }

[[ $(id -u) -eq 0 ]] || skip "installing a package needs root"
for tool in apt-get dpkg-deb dpkg-query Xvfb; do
  command -v "$tool" >/dev/null || skip "no $tool on this machine"
done
for package in facetracker facetracker-replay; do
  if [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) == *" installed" ]]; then
    skip "a $package package is installed on this machine; left as it is"
  fi
done

rm -rf "$work"
mkdir -p "$work"
pids=()
installed=no
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  if [[ $installed == yes ]]; then
    apt-get "${apt_opts[@]}" remove facetracker facetracker-replay >"$work/remove.log" 2>&1 ||
      { echo "FAIL: apt-get remove facetracker facetracker-replay"; cat "$work/remove.log"; }
  fi
}
trap cleanup EXIT

# Waits up to $2 seconds for file $1 to hold something.
wait_for_file() {
  local deadline=$((SECONDS + $2))
  until [[ -s $1 ]]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# --- Build --------------------------------------------------------------------
make -C "$source_dir" package PACKAGE_BUILD="$work/build-package" >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log"; fail "make package"; }
deb=$(ls "$work"/build-package/facetracker_*.deb 2>/dev/null)
replay_deb=$(ls "$work"/build-package/facetracker-replay_*.deb 2>/dev/null)
[[ -f $deb && -f $replay_deb ]] ||
  fail "expected facetracker_*.deb and facetracker-replay_*.deb, found: $(ls "$work"/build-package/*.deb 2>&1)"
version=$(dpkg-deb -f "$deb" Version)
[[ $(dpkg-deb -f "$replay_deb" Version) == "$version" ]] || fail "the two packages' versions differ"

# --- lintian: no errors (warnings are its opinion) -------------------------------
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" "$replay_deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian reports errors"; }
else
  echo "note: no lintian on this machine; the packages were not checked by it"
fi

# --- Contents: the programs, their data and documentation; no test or benchmark ---
contents() { dpkg-deb -c "$1" | awk '{print $6}' | grep -v '/$' | sort; }
expected="./usr/bin/facetracker
./usr/share/doc/facetracker/README.md
./usr/share/doc/facetracker/changelog.gz
./usr/share/doc/facetracker/copyright
./usr/share/doc/facetracker/docs/tracking.png
./usr/share/facetracker/data/haarcascade_frontalface_default.xml
./usr/share/man/man1/facetracker.1.gz"
files=$(contents "$deb")
[[ $files == "$expected" ]] || fail "facetracker contents:
$files
expected:
$expected"
expected="./usr/bin/facetracker-replay
./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/facetracker/facetracker-videofile.so
./usr/share/doc/facetracker-replay/changelog.gz
./usr/share/doc/facetracker-replay/copyright
./usr/share/man/man1/facetracker-replay.1.gz"
files=$(contents "$replay_deb")
[[ $files == "$expected" ]] || fail "facetracker-replay contents:
$files
expected:
$expected"
# The licence, and the changelog naming this version and a reachable maintainer.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/facetracker/copyright | grep -q "^License: Expat" ||
  fail "the copyright file does not give the MIT (Expat) licence"
changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/facetracker/changelog.gz | zcat)
[[ $(head -n1 <<<"$changelog") == "facetracker ($version) "* ]] || fail "changelog: $(head -n1 <<<"$changelog")"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
address='^[^<>]+ <[^@<> ]+@[^@<> ]+\.[a-z]+>$'
[[ $maintainer =~ $address && $maintainer != *@localhost* ]] ||
  fail "maintainer '$maintainer' is not Name <user@host.domain>"

# --- Dependencies, computed from the binaries --------------------------------------
# Which package holds a library differs between releases (OpenCV's version is
# in its package names, and some libraries were renamed), so the packages are
# found from the programs themselves: each library they link, as the file the
# loader finds, and the package that installed that file.

# The package that installed FILE, asked under each of its names (with merged
# /usr, dpkg may know it under /lib or /usr/lib).
package_of() {
  local path candidate
  for path in "$1" "$(readlink -f "$1")"; do
    for candidate in "$path" "${path#/usr}" "/usr$path"; do
      dpkg-query -S "$candidate" 2>/dev/null | grep -v '^diversion' | head -n1 | sed 's/: .*//; s/,.*//; s/:.*//' | grep . &&
        return 0
    done
  done
  return 1
}

# Sets `file` to the library PROGRAM links (its NEEDED entry matching the
# pattern SONAME), as the loader finds it, and `names` to the package names a
# dependency on it may carry: the package that installed the file, and the one
# that package's symbols or shlibs file names for the soname (what
# dpkg-shlibdeps writes; the two differ where an alternative, as for BLAS,
# chose the file).
linked_library() { # PROGRAM SONAME
  local soname owner
  file="" names=""
  soname=$(objdump -p "$1" | awk '$1 == "NEEDED" { print $2 }' | grep -xE "$2" | head -n1)
  [[ -n $soname ]] || fail "$(basename "$1") does not link $2"
  file=$(ldd "$1" | awk -v s="$soname" '$1 == s && $2 == "=>" { print $3; exit }')
  [[ -f $file ]] || fail "the loader finds no $soname for $(basename "$1")"
  owner=$(package_of "$file") || fail "no installed package holds $file"
  names=$(
    echo "$owner"
    dpkg-query --control-show "$owner" symbols 2>/dev/null | awk -v s="$soname" '$1 == s { print $2; exit }'
    dpkg-query --control-show "$owner" shlibs 2>/dev/null | awk -v s="$soname" '$1 ".so." $2 == s { print $3; exit }'
  ) && names=$(awk '!seen[$0]++' <<<"$names")
}

# The package names of a Depends field, alternatives apart, versions dropped.
depends_names() { tr ',|' '\n\n' <<<"$1" | sed 's/(.*)//; s/ //g' | grep -v '^$'; }

# Each library PROGRAM links by one of the SONAMEs has a package of it in
# DEPENDS (the field of the package named LABEL).
expect_depends_on_libraries() { # LABEL DEPENDS PROGRAM SONAME...
  local label=$1 field=$2 program=$3 soname
  shift 3
  for soname in "$@"; do
    linked_library "$program" "$soname"
    depends_names "$field" | grep -qxF -f <(echo "$names") ||
      fail "$label Depends names none of $(echo $names) (for $file): $field"
  done
}

program="$work/build-package/facetracker"
# The replay's decoders are in the module it loads when it opens a recording.
replay_module="$work/build-package/facetracker-videofile.so"
depends=$(dpkg-deb -f "$deb" Depends)
expect_depends_on_libraries facetracker "$depends" "$program" 'libc\.so\.6' 'libglut\.so\..*' \
  'libopencv_objdetect\.so\..*' 'liboscpack\.so\..*' 'libv4l2\.so\..*' 'libblas\.so\..*' 'liblapack\.so\..*'
linked_library "$program" 'libopencv_objdetect\.so\..*'
detector_package=$(head -n1 <<<"$names")
replay_depends=$(dpkg-deb -f "$replay_deb" Depends)
[[ $replay_depends == *"facetracker (= $version)"* ]] ||
  fail "facetracker-replay Depends lacks facetracker (= $version): $replay_depends"
expect_depends_on_libraries facetracker-replay "$replay_depends" "$replay_module" 'libopencv_videoio\.so\..*' \
  'libopencv_imgcodecs\.so\..*'
# The landmark model (100 MB) only for --gestures: recommended, and no
# dependency pulls it in (libdlib19.1 would).
[[ $depends != *dlib* ]] || fail "Depends names dlib: $depends"
[[ $(dpkg-deb -f "$deb" Recommends) == libdlib-data ]] ||
  fail "Recommends is '$(dpkg-deb -f "$deb" Recommends)', expected libdlib-data"

# --- Install --------------------------------------------------------------------
installed=yes
apt-get "${apt_opts[@]}" install "$deb" "$replay_deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install $deb $replay_deb"; }
# Nothing that installing the camera program may pull in decodes video.
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances facetracker | grep -v '^ ' | sort -u)
grep -qxF "$detector_package" <<<"$closure" || fail "the closure of facetracker lacks the detector ($detector_package): $closure"
unwanted=$(grep -E '^(libopencv-videoio|libopencv-imgcodecs|libav|libsw|libgst|gstreamer|libgdal)' <<<"$closure")
[[ -z $unwanted ]] || fail "installing facetracker may pull in video decoding: $(tr '\n' ' ' <<<"$unwanted")"
[[ $(command -v facetracker) == /usr/bin/facetracker ]] || fail "facetracker is not /usr/bin/facetracker"
out=$(cd / && facetracker --version) || fail "facetracker --version: status $?"
[[ $out == "facetracker $version" ]] || fail "facetracker --version printed '$out', expected 'facetracker $version'"
for page in facetracker facetracker-replay; do
  zcat "/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH .* \"facetracker $version\"" ||
    fail "man page $page.1.gz does not carry version $version"
done

# --- The installed replay from /, under an X server of its own -------------------
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for_file "$work/display" 30 || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
display=:$(head -n1 "$work/display")

# 150 datagrams: 50 reports, long after the marker has left its resting place.
"$receiver" "$work/port" 150 120 >"$work/received" 2>"$work/receiver.err" &
receiver_pid=$!
pids+=($receiver_pid)
wait_for_file "$work/port" 30 || fail "the receiver did not start"
port=$(cat "$work/port")

(cd / && DISPLAY=$display exec facetracker-replay --send "127.0.0.1:$port" "$photograph") \
  >"$work/replay.out" 2>"$work/replay.err" &
replay_pid=$!
pids+=($replay_pid)

wait "$receiver_pid"
received_status=$?
kill -TERM "$replay_pid" 2>/dev/null
wait "$replay_pid" 2>/dev/null

[[ $received_status -eq 0 ]] || {
  cat "$work/replay.out" "$work/replay.err"
  fail "fewer than 150 datagrams within 120 s: $(wc -l <"$work/received")"
}
[[ ! -s $work/replay.out ]] || fail "the replay printed: $(cat "$work/replay.out")"
# The report's order, from the first /face/x on, and a face found: the size
# leaves its resting 0.3125.
awk '
  !started && $1 != "/face/x" { next }
  { started = 1; want = n % 3 == 0 ? "/face/x" : n % 3 == 1 ? "/face/y" : "/face/size"; n++ }
  $1 != want { print "datagram " n ": " $1 ", expected " want; bad = 1; exit }
  $1 == "/face/size" && $2 != "0.312500" { moved = 1 }
  END {
    if (bad) exit 1
    if (n < 147) { print "only " n " datagrams from the first /face/x"; exit 1 }
    if (!moved) { print "the size stayed at 0.3125: no face was followed"; exit 1 }
  }' "$work/received" || fail "the report as received (in $work/received)"

# --- Remove: the replay goes with the program it depends on --------------------------
apt-get "${apt_opts[@]}" remove facetracker >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log"; fail "apt-get remove facetracker"; }
installed=no
for path in /usr/bin/facetracker /usr/bin/facetracker-replay /usr/share/facetracker; do
  [[ ! -e $path ]] || fail "$path left after apt-get remove"
done
for package in facetracker facetracker-replay; do
  [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) != *" installed" ]] || fail "$package still installed"
done
echo "packages $version: built, checked, installed, ran from /, removed"
