#!/usr/bin/env bash
# Soak run of a fleet over a network: SOAK_DEVICES (50) simulated devices,
# each a kxdevice on a host of its own (a network namespace) on one bridge,
# with 40 +- 10 ms of delay on every link, and kxconfig on another host. One
# device host is cut off with nftables in the middle of the change; every
# device must end applied or reported with its reason, the report must match
# what the devices hold, and a resume after the cut is lifted must finish the
# rest. Everything it sets up (namespaces, processes, files) is taken down
# again on any exit; nothing is added to this machine's own namespace, so
# the traffic stays between the namespaces made here.
#
# The addresses are from 198.18.0.0/15, the range set aside for network
# tests; they exist only inside these namespaces.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
DEVICES=${SOAK_DEVICES:-50}
KXCONFIG=$PWD/$BUILD/tools/kxconfig/kxconfig
KXDEVICE=$PWD/$BUILD/tools/kxdevice/kxdevice
PREFIX=kxs$$
CUT=$((DEVICES - 3))  # the host cut off half-way
START=$(date +%s)

if [ "$(id -u)" != 0 ]; then
  echo "fleet-soak: skipped: network namespaces need root"
  exit 0
fi
[ -x "$KXCONFIG" ] && [ -x "$KXDEVICE" ] || make build
command -v ip >/dev/null || { apt-get update -qq && apt-get install -y -qq iproute2; }
command -v nft >/dev/null || { apt-get update -qq && apt-get install -y -qq nftables; }

WORK=$(mktemp -d /tmp/fleet-soak-XXXXXX)
PIDS=()
NAMESPACES=()
cleanup() {
  local status=$?
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  for ns in "${NAMESPACES[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
  rm -rf "$WORK"
  if [ "$status" != 0 ]; then echo "fleet-soak: FAILED (status $status)"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { echo "fleet-soak: $*" >&2; exit 1; }
host_ip() { echo "198.18.0.$((10 + $1))"; }

ip -o link show | awk -F': ' '{print $2}' | sort > "$WORK/links-before"

# A namespace holds the bridge; each host is joined to it by a veth pair made
# there, whose far end moves into the host.
add_ns() { ip netns add "$1"; NAMESPACES+=("$1"); ip -n "$1" link set lo up; }
add_ns "${PREFIX}hub"
ip -n "${PREFIX}hub" link add br0 type bridge
ip -n "${PREFIX}hub" link set br0 up

# netem where the kernel has it; else each device holds its answers for its
# share of the delay (the link stays fast, the devices are slow).
NETEM=1
add_ns "${PREFIX}probe"
ip netns exec "${PREFIX}probe" tc qdisc add dev lo root netem delay 1ms 2>/dev/null || NETEM=0
ip netns del "${PREFIX}probe"
[ "$NETEM" = 1 ] || echo "fleet-soak: this kernel has no netem; each device answers 30 to 50 ms late instead"

join_host() {  # NAME ADDRESS
  local ns=$1 address=$2 port=v$(( ${#NAMESPACES[@]} ))
  add_ns "$ns"
  ip -n "${PREFIX}hub" link add "$port" type veth peer name eth0 netns "$ns"
  ip -n "${PREFIX}hub" link set "$port" master br0 up
  ip -n "$ns" addr add "$address/24" dev eth0
  ip -n "$ns" link set eth0 up
  if [ "$NETEM" = 1 ]; then
    # 20 +- 5 ms each way: 40 +- 10 ms on the link there and back.
    ip netns exec "$ns" tc qdisc add dev eth0 root netem delay 20ms 5ms
    ip netns exec "${PREFIX}hub" tc qdisc add dev "$port" root netem delay 20ms 5ms
  fi
}

join_host "${PREFIX}client" 198.18.0.1
export KXDEVICE_PASSWORD="soak-$RANDOM$RANDOM"
export KXCONFIG_PASSWORD="$KXDEVICE_PASSWORD"
echo "name,url,user,password_file,site" > "$WORK/fleet.csv"
for i in $(seq 1 "$DEVICES"); do
  ns="${PREFIX}h$i"
  join_host "$ns" "$(host_ip "$i")"
  fault=()
  [ "$NETEM" = 1 ] || fault=(--fault "*=delay:$((30 + (i * 7) % 21))")
  ip netns exec "$ns" "$KXDEVICE" --bind "$(host_ip "$i")" --port 8080 --threads 2 "${fault[@]}" \
    > "$WORK/dev$i.out" 2> "$WORK/dev$i.err" &
  PIDS+=($!)
  printf 'cam%02d,http://%s:8080,admin,,rack%d\n' "$i" "$(host_ip "$i")" $(( (i - 1) / 10 + 1 )) >> "$WORK/fleet.csv"
done
for i in $(seq 1 "$DEVICES"); do
  for _ in $(seq 1 100); do grep -q '^listening on' "$WORK/dev$i.out" && break; sleep 0.1; done
  grep -q '^listening on' "$WORK/dev$i.out" || fail "device $i did not start: $(cat "$WORK/dev$i.err")"
done
ip -o link show | awk -F': ' '{print $2}' | sort > "$WORK/links-after"
cmp -s "$WORK/links-before" "$WORK/links-after" || fail "the set-up added links to this machine's own namespace"
echo "fleet-soak: $DEVICES devices on their own hosts, set up in $(( $(date +%s) - START )) s"

client() { timeout 240 ip netns exec "${PREFIX}client" "$KXCONFIG" "$@"; }
printf 'set Frame 20\nset BitRate 2048\ncommit\n' > "$WORK/change.kx"
RUN=(--inventory "$WORK/fleet.csv" --jobs 16 --timeout 3000 --retry 1 --retry-delay 1000 --backup "$WORK/backup")

# The change, with one host cut off while it runs.
set +e
client "${RUN[@]}" --report "$WORK/r1.json" --table run "$WORK/change.kx" > "$WORK/run1.out" 2> "$WORK/run1.err" &
RUN_PID=$!
PIDS+=("$RUN_PID")
sleep 3
ip netns exec "${PREFIX}h$CUT" nft -f - <<'NFT'
table inet kxcut {
  chain in { type filter hook input priority 0; policy drop; }
  chain out { type filter hook output priority 0; policy drop; }
}
NFT
echo "fleet-soak: host of cam$CUT cut off"
wait "$RUN_PID"
first=$?
set -e
cat "$WORK/run1.out"
[ "$first" -le 1 ] || fail "the run ended with status $first: $(cat "$WORK/run1.err")"
ip netns exec "${PREFIX}h$CUT" nft delete table inet kxcut
echo "fleet-soak: cut lifted"

# Each device holds what the report says: the values read back, or the old
# ones where nothing was committed; every device that did not apply says why.
check_report() {  # REPORT
  client --inventory "$WORK/fleet.csv" --jobs 16 --timeout 5000 --json get Frame GOP BitRate > "$WORK/audit.json"
  python3 - "$1" "$WORK/audit.json" "$DEVICES" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
audit = {d["name"]: d.get("items") for d in json.load(open(sys.argv[2]))["results"][0]["devices"]}
assert len(report["devices"]) == int(sys.argv[3]), "a device is missing from the report"
bad = []
for entry in report["devices"]:
    held = audit.get(entry["name"])
    if held is None:
        bad.append(entry["name"] + ": not readable after the run")
        continue
    if entry.get("carried"):
        continue
    status = entry["status"]
    if status != "applied" and not entry.get("reason"):
        bad.append(entry["name"] + ": " + status + " without a reason")
    if status in ("applied", "adapted", "not applied"):
        for change in entry["changes"]:
            if held[change["item"]] != change["after"]:
                bad.append("%s: %s holds %s, the report says %s" % (entry["name"], change["item"], held[change["item"]], change["after"]))
    elif (held["Frame"], held["BitRate"]) != (25, 4096) and status != "timed out":
        bad.append("%s: %s but changed" % (entry["name"], status))
print("fleet-soak:", report["summary"])
if bad:
    sys.exit("\n".join(bad))
PY
}
check_report "$WORK/r1.json"
grep -q "\"status\" : \"applied\"" "$WORK/r1.json" || fail "no device applied"

# The resume finishes the devices that did not apply, and only those.
client "${RUN[@]}" --resume "$WORK/r1.json" --report "$WORK/r2.json" run "$WORK/change.kx" > "$WORK/r2.out" \
  2> "$WORK/run2.err" || fail "the resume did not finish the fleet: $(cat "$WORK/run2.err")"
check_report "$WORK/r2.json"
python3 - "$WORK/r2.json" "$DEVICES" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
assert report["summary"] == {"applied": int(sys.argv[2])}, report["summary"]
PY
! grep -rq "$KXCONFIG_PASSWORD" "$WORK"/r1.json "$WORK"/r2.json "$WORK"/backup "$WORK"/*.out "$WORK"/run*.err \
  || fail "a password reached a report, a backup or the output"
ELAPSED=$(( $(date +%s) - START ))
[ "$ELAPSED" -le 300 ] || fail "took $ELAPSED s, more than five minutes"
echo "fleet-soak: passed in $ELAPSED s"
