#!/usr/bin/env bash
# The outside ONVIF client against kxdevice --protocol onvif: installs the
# pinned npm package into BUILD_DIR (npm ci, again only when the lock file
# changed), starts kxdevice on a free port with a fresh password, runs
# peer-check.js, stops kxdevice. Without node or npm it fails under CI and
# is skipped (exit 77) in a local build.
# Usage: peer-test.sh SOURCE_DIR BUILD_DIR KXDEVICE
set -euo pipefail
source_dir=$1
build_dir=$2
kxdevice=$3

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  if [ -n "${CI:-}" ]; then
    echo "onvif-peer: node and npm are needed (scripts/install-deps.sh installs them)" >&2
    exit 1
  fi
  echo "onvif-peer: skipped: node or npm is not installed"
  exit 77
fi

mkdir -p "$build_dir"
if ! cmp -s "$source_dir/package-lock.json" "$build_dir/package-lock.json" || [ ! -d "$build_dir/node_modules/onvif" ]; then
  cp "$source_dir/package.json" "$source_dir/package-lock.json" "$build_dir/"
  (cd "$build_dir" && timeout 300 npm ci --no-audit --no-fund --loglevel=error)
fi

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')

# One device with Media2, which the client then uses, and one with Media ver10 alone.
check() {
  KXDEVICE_PASSWORD=$password "$kxdevice" --protocol onvif --port 0 "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  local port=
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on http:\/\/127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/out")
    [ -n "$port" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "onvif-peer: kxdevice did not start" >&2
    cat "$work/err" >&2
    return 1
  fi
  local status=0
  ONVIF_PASSWORD=$password NODE_PATH="$build_dir/node_modules" timeout 60 \
    node "$source_dir/peer-check.js" 127.0.0.1 "$port" admin || status=$?
  if [ "$status" -ne 0 ]; then
    echo "onvif-peer: kxdevice's log:" >&2
    tail -n 20 "$work/err" >&2
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  return "$status"
}

check
check --fault no-media2
