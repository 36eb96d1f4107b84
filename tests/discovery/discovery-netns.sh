#!/usr/bin/env bash
# kxconfig discover against kxdevice --discoverable on hosts of their own:
# network namespaces on one bridge, made here and taken down on any exit,
# so that nothing reaches this machine's own interfaces. Twenty hosts each
# run a device; one more answers on two interfaces (it must be listed
# once); one more is cut off with nftables (it must be missing). Then the
# npm onvif package's discovery must find the same devices.
#
# Usage: discovery-netns.sh KXCONFIG KXDEVICE WORKDIR [PEER_SOURCE PEER_DIR]
# PEER_SOURCE holds the onvif package's pinned package.json and lock; it is
# installed into PEER_DIR (npm ci) unless one of them holds it already.
# Exit status 77: skipped (not root, or no namespaces here).
set -euo pipefail

KXCONFIG=$1
KXDEVICE=$2
WORKROOT=$3
PEER_SOURCE=${4:-}
PEER_DIR=${5:-}
HOSTS=20
PREFIX=kxd$$
NET=198.18.2  # from the range set aside for network tests, inside the namespaces alone

skip() { echo "discovery-netns: skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "network namespaces need root"
command -v ip >/dev/null || skip "ip (iproute2) is not installed"
command -v nft >/dev/null || skip "nft (nftables) is not installed"
ip netns add "${PREFIX}probe" 2>/dev/null || skip "network namespaces cannot be made here"
ip netns del "${PREFIX}probe"

mkdir -p "$WORKROOT"
WORK=$(mktemp -d "$WORKROOT/discovery-netns-XXXXXX")
PIDS=()
NAMESPACES=()
cleanup() {
  local status=$?
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  for ns in "${NAMESPACES[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
  if [ "$status" != 0 ]; then echo "discovery-netns: FAILED (status $status); files in $WORK"; else rm -rf "$WORK"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail() { echo "discovery-netns: $*" >&2; exit 1; }

add_ns() { ip netns add "$1"; NAMESPACES+=("$1"); ip -n "$1" link set lo up; }
add_ns "${PREFIX}hub"
ip -n "${PREFIX}hub" link add br0 type bridge
ip -n "${PREFIX}hub" link set br0 up
PORTS=0
# NAMESPACE DEVICE ADDRESS: a veth from the bridge into the host.
join() {
  local port=v$((PORTS += 1))
  ip -n "${PREFIX}hub" link add "$port" type veth peer name "$2" netns "$1"
  ip -n "${PREFIX}hub" link set "$port" master br0 up
  ip -n "$1" addr add "$3/24" dev "$2"
  ip -n "$1" link set "$2" up
}
# NAME NAMESPACE KXDEVICE-OPTIONS...: a device in the background.
start_device() {
  local name=$1 ns=$2
  shift 2
  ip netns exec "$ns" "$KXDEVICE" --no-auth --port 8080 --discoverable --name "$name" "$@" \
    > "$WORK/$name.out" 2> "$WORK/$name.err" &
  PIDS+=($!)
}
wait_listening() {  # NAME
  for _ in $(seq 1 100); do grep -q '^listening on' "$WORK/$1.out" && return 0; sleep 0.1; done
  fail "device $1 did not start: $(cat "$WORK/$1.err")"
}

add_ns "${PREFIX}client"
join "${PREFIX}client" eth0 "$NET.1"
ip -n "${PREFIX}client" route add 224.0.0.0/4 dev eth0
names=()
for i in $(seq 1 "$HOSTS"); do
  name=$(printf 'cam%02d' "$i")
  add_ns "${PREFIX}h$i"
  join "${PREFIX}h$i" eth0 "$NET.$((10 + i))"
  start_device "$name" "${PREFIX}h$i" --bind "$NET.$((10 + i))" --location "rack $(( (i - 1) / 10 + 1 ))"
  names+=("$name")
done
# Two interfaces on the bridge, bound to every address: it hears each Probe
# twice and answers from each interface.
add_ns "${PREFIX}twin"
join "${PREFIX}twin" eth0 "$NET.200"
join "${PREFIX}twin" eth1 "$NET.201"
start_device twin "${PREFIX}twin" --bind 0.0.0.0
# Cut off: it runs, but nothing reaches it or leaves it.
add_ns "${PREFIX}cut"
join "${PREFIX}cut" eth0 "$NET.250"
ip netns exec "${PREFIX}cut" nft -f - <<'NFT'
table inet kxcut {
  chain in { type filter hook input priority 0; policy drop; iif lo accept; }
  chain out { type filter hook output priority 0; policy drop; oif lo accept; }
}
NFT
start_device cutoff "${PREFIX}cut" --bind "$NET.250"
for name in "${names[@]}" twin cutoff; do wait_listening "$name"; done
echo "discovery-netns: $((HOSTS + 2)) devices on their own hosts"

client() { timeout 60 ip netns exec "${PREFIX}client" "$@"; }

# Every device but the cut-off one, each once, within the wait.
start=$(date +%s%N)
client "$KXCONFIG" discover --wait 2500 --json --inventory-out "$WORK/site.csv" --user admin \
  > "$WORK/discover.json" 2> "$WORK/discover.err" || fail "discover failed: $(cat "$WORK/discover.err")"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed" -lt 6000 ] || fail "discover took $elapsed ms with --wait 2500"
python3 - "$WORK/discover.json" "$WORK/site.csv" "$HOSTS" "$NET" <<'PY'
import csv, json, sys
doc = json.load(open(sys.argv[1]))
hosts, net = int(sys.argv[3]), sys.argv[4]
assert "error" not in doc, doc
result = doc["results"][0]
assert result["command"] == "discover", result
devices = result["devices"]
names = sorted(d["name"] for d in devices)
expected = sorted(["cam%02d" % i for i in range(1, hosts + 1)] + ["twin"])
assert names == expected, "found %s, expected %s" % (names, expected)
for d in devices:
    assert d["endpoint"].startswith("urn:uuid:"), d
    assert d["hardware"] == "kxdevice", d
    if d["name"] == "twin":
        assert sorted(d["xaddrs"]) == ["http://%s.200:8080/onvif/device_service" % net,
                                       "http://%s.201:8080/onvif/device_service" % net], d
        continue
    i = int(d["name"][3:])
    assert d["xaddrs"] == ["http://%s.%d:8080/onvif/device_service" % (net, 10 + i)], d
    # Over IPv4, and over IPv6 too where its link-local address is ready.
    assert "%s.%d" % (net, 10 + i) in d["addresses"], d
    assert all(a == "%s.%d" % (net, 10 + i) or a.startswith("fe80:") for a in d["addresses"]), d
    assert d["location"] == "rack %d" % ((i - 1) // 10 + 1), d
assert len({d["endpoint"] for d in devices}) == len(devices), "two devices with one endpoint"
rows = list(csv.DictReader(open(sys.argv[2])))
assert sorted(r["name"] for r in rows) == expected, rows
for r in rows:
    assert r["url"].startswith("onvif://%s." % net) and r["url"].endswith(":8080"), r
    assert r["user"] == "admin" and r["password_file"] == "", r
PY
echo "discovery-netns: discover found the $((HOSTS + 1)) devices in $elapsed ms, the cut-off one missing"

# The inventory is one that the fleet reads: the site's audit, every
# device read over ONVIF.
KXCONFIG_PASSWORD=unused client "$KXCONFIG" --inventory "$WORK/site.csv" --timeout 5000 --json get BitRate \
  > "$WORK/audit.json" 2> "$WORK/audit.err" || fail "the audit failed: $(cat "$WORK/audit.err")"
python3 - "$WORK/audit.json" "$HOSTS" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
devices = doc["results"][0]["devices"]
assert len(devices) == int(sys.argv[2]) + 1, doc
for d in devices:
    assert d["items"]["BitRate"] == 4096, d
PY

# One host by unicast, as across routers; the cut-off one not even so.
client "$KXCONFIG" discover --address "$NET.11" --wait 1000 --json > "$WORK/one.json" 2> "$WORK/one.err" \
  || fail "unicast discover failed: $(cat "$WORK/one.err")"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))["results"][0]["devices"]; assert [x["name"] for x in d]==["cam01"], d' \
  "$WORK/one.json"
if client "$KXCONFIG" discover --address "$NET.250" --wait 1000 --json > "$WORK/cut.json" 2> "$WORK/cut.err"; then
  fail "the cut-off host answered: $(cat "$WORK/cut.json")"
fi
grep -q "no device answered" "$WORK/cut.err" || fail "no reason for the empty discover: $(cat "$WORK/cut.err")"
echo "discovery-netns: unicast probe found its host alone"

# Hello when a device starts and Bye when it stops, heard on the group by
# the client's host.
client timeout 30 python3 - "$WORK/announced" 6 <<'PY' &
import socket, struct, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("", 3702))
group = struct.pack("4s4s", socket.inet_aton("239.255.255.250"), socket.inet_aton("0.0.0.0"))
s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, group)
s.settimeout(0.2)
end = time.time() + float(sys.argv[2])
with open(sys.argv[1], "wb") as out:
    out.write(b"listening\n")
    out.flush()
    while time.time() < end:
        try:
            out.write(s.recv(65536) + b"\n")
            out.flush()
        except socket.timeout:
            pass
PY
LISTENER=$!
for _ in $(seq 1 50); do [ -s "$WORK/announced" ] && break; sleep 0.1; done
add_ns "${PREFIX}late"
join "${PREFIX}late" eth0 "$NET.240"
start_device late "${PREFIX}late" --bind "$NET.240"
LATE=${PIDS[-1]}
wait_listening late
for _ in $(seq 1 30); do grep -q "Hello" "$WORK/announced" && break; sleep 0.1; done
kill -TERM "$LATE"
wait "$LATE" 2>/dev/null || true
wait "$LISTENER" 2>/dev/null || true
python3 - "$WORK/announced" "$NET" <<'PY'
import sys
text = open(sys.argv[1], "rb").read().decode("utf-8", "replace")
xaddr = "http://%s.240:8080/onvif/device_service" % sys.argv[2]
hello = [m for m in text.split("\n") if "Hello" in m and xaddr in m]
bye = [m for m in text.split("\n") if "Bye" in m and "Hello" not in m]
assert hello, "no Hello with %s heard: %r" % (xaddr, text[:2000])
assert bye, "no Bye heard: %r" % text[:2000]
PY
echo "discovery-netns: a device said Hello when it started and Bye when it stopped"

# The outside client finds the same devices.
PEER=""
for dir in "$PEER_SOURCE" "$PEER_DIR"; do
  [ -n "$dir" ] && [ -f "$dir/node_modules/onvif/package.json" ] && PEER=$dir && break
done
if [ -z "$PEER" ] && [ -n "$PEER_DIR" ] && command -v npm >/dev/null && command -v node >/dev/null; then
  mkdir -p "$PEER_DIR"
  cp "$PEER_SOURCE/package.json" "$PEER_SOURCE/package-lock.json" "$PEER_DIR/"
  if timeout 180 npm ci --prefix "$PEER_DIR" --no-audit --no-fund > "$WORK/npm.log" 2>&1; then
    PEER=$PEER_DIR
  else
    echo "discovery-netns: npm ci of the onvif package failed: $(tail -3 "$WORK/npm.log")"
  fi
fi
if [ -n "$PEER" ]; then
  client node "$(dirname "$0")/onvif-peer-probe.js" "$PEER" 3000 eth0 > "$WORK/peer.json" 2> "$WORK/peer.err" \
    || fail "the onvif package's probe failed: $(cat "$WORK/peer.err")"
  python3 - "$WORK/peer.json" "$WORK/discover.json" <<'PY'
import json, sys
peer = json.load(open(sys.argv[1]))
ours = {d["endpoint"] for d in json.load(open(sys.argv[2]))["results"][0]["devices"]}
assert set(peer) == ours, "the onvif package found %s, discover %s" % (sorted(peer), sorted(ours))
PY
  echo "discovery-netns: the npm onvif package's discovery found the same $((HOSTS + 1)) devices"
else
  echo "discovery-netns: the npm onvif package could not be installed (node and npm needed); its probe was not run"
fi
echo "discovery-netns: passed"
