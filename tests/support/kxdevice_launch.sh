#!/usr/bin/env bash
# The Linux kxdevice for the Windows tests under Wine. Wine starts a Linux
# program from CreateProcess but hands back no handle to wait on and no pipe
# to read, so this script keeps what a test needs in files of the device's
# folder DIR:
#
#   kxdevice_launch.sh run REGISTRY DIR PROGRAM ARGS...
#     DIR/password (optional) becomes KXDEVICE_PASSWORD and is removed;
#     PROGRAM's output goes to DIR/out and DIR/err. A line in DIR/stop (TERM
#     or KILL) stops it with that signal; its exit status (128 + a signal)
#     lands in DIR/status. It runs 300 s at most, and REGISTRY/NAME.pid
#     names it while it runs.
#   kxdevice_launch.sh clean REGISTRY
#     Kills what REGISTRY still names (a test that crashed) and empties it.
set -u
mode=$1 registry=$2
shift 2
mkdir -p "$registry"

if [ "$mode" = clean ]; then
  for file in "$registry"/*.pid; do
    [ -f "$file" ] || continue
    kill -KILL -- "-$(cat "$file")" 2>/dev/null
    rm -f "$file"
  done
  exit 0
fi

dir=$1
shift
if [ -f "$dir/password" ]; then
  KXDEVICE_PASSWORD=$(cat "$dir/password")
  export KXDEVICE_PASSWORD
  rm -f "$dir/password"
fi
timeout --preserve-status --kill-after=5 300 "$@" > "$dir/out" 2> "$dir/err" < /dev/null &
child=$!
entry="$registry/$child.pid"
echo "$child" > "$entry"
signal=
# Every 50 ms, 300 s at most (the time-out ends the program first).
for ((i = 0; i < 6000; i++)); do
  kill -0 "$child" 2>/dev/null || break
  if [ -s "$dir/stop" ]; then
    signal=$(head -1 "$dir/stop")
    break
  fi
  sleep 0.05
done
# The time-out runs the program in a process group of its own: the
# signal goes to both, as SIGKILL cannot be handed on.
[ -n "$signal" ] && kill "-$signal" -- "-$child" 2>/dev/null
wait "$child" 2>/dev/null
status=$?
rm -f "$entry"
echo "$status" > "$dir/status.new" && mv "$dir/status.new" "$dir/status"
