#!/usr/bin/env bash
# The demo of `make demo`: examples/demo.kx on the built-in simulated device
# with a state file, a line before each part of its output saying what the
# part shows, then a new run on the same state file showing what the device
# kept, and last the line that puts the build's programs on PATH.
#
#   scripts/demo.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
kxconfig="$build/tools/kxconfig/kxconfig"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# The script runs as one session (its edits live until its commit), so the
# parts are told apart by the first line each prints.
headings() {
  awk '
    NR == 1 { print "== dump: every item of channel 0, its value and the device'"'"'s choices or limits" }
    / \(not committed yet\)$/ && !set { set = 1; print "\n== set: five changes by plain value, kept in the session until commit; Frame also sets GOP" }
    /^channel [0-9]+ changes/ && !diff { diff = 1; print "\n== diff: what the commit will change, the device'"'"'s value and the session'"'"'s" }
    /^channel [0-9]+ sent:/ && !commit { commit = 1; print "\n== commit: the changes sent to the device, which accepts them"; print; next }
    commit && /^ITEM +SENT/ && !verify { verify = 1; print "== verify: each item read back from the device after the commit" }
    { print }'
}

echo "kxconfig --table --state device.json run examples/demo.kx"
"$kxconfig" --table --state "$dir/device.json" run "$root/examples/demo.kx" | headings
echo
echo "== a new run on the same state file: what the device kept"
echo "kxconfig --table --state device.json get EncodeMode Resolution BitRate Frame AudioEncode"
"$kxconfig" --table --state "$dir/device.json" get EncodeMode Resolution BitRate Frame AudioEncode
echo
echo "== to run the README's examples, put the build's programs on PATH in your shell:"
echo "export PATH=\"$build/tools/kxconfig:$build/tools/kxdevice:\$PATH\""
