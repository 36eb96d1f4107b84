#!/usr/bin/env bash
# Writes fuzz/dict/<target>.dict: the string literals of the sources each
# target reaches (item and member names from the item catalogue, method
# names, the vocabulary tables, the tools' command, fault and header names),
# so that libFuzzer can put whole names into its inputs. Run again after
# those names change.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# Short literals without escapes or blanks (names, not messages), one per
# line in libFuzzer's format.
literals() {
  grep -ho '"[^"\\ ]*"' "$@" | grep -v -E '^"(|[^"]{41,})"$' | grep -v -E '\.h"$' | sort -u
}

catalogue=include/ConfigDeviceItems.h
library=("$catalogue" src/device/*.cpp src/worker/*.cpp src/vocabulary/*.cpp src/items/*/*.cpp src/items/*/*.h)
for t in documents items sequences; do
  literals "${library[@]}" >"fuzz/dict/$t.dict"
done
{
  literals tools/kxdevice/{ConnectionFaults,DigestAuth,RequestHandler}.cpp simdevice/src/*.cpp src/worker/DeviceRequests.cpp
  # What a request of the harness needs beside the server's own names.
  printf '%s\n' '"Authorization: "' '"Digest "' '"NONCE"' '"RESPONSE"' '"nc=00000001"' '"cnonce="' \
    '"X-Control-Token: fuzz-token"' '"X-Request-Timeout: "' '"POST /jsonrpc"' '"/control/faults"'
} | sort -u >fuzz/dict/kxdevice.dict
literals "$catalogue" tools/kxconfig/commands/CommandList.cpp tools/kxconfig/session/ValueInput.cpp \
  tools/kxconfig/session/ItemValues.cpp src/vocabulary/*.cpp >fuzz/dict/kxconfig.dict
wc -l fuzz/dict/*.dict
