#!/bin/bash
# Checks the output of `make demo` (scripts/demo.sh): each part's heading
# stands right before the output it describes, and the last line puts the
# build's own programs on PATH. Usage: demo_test.sh DEMO_SCRIPT BUILD_DIR
set -u
demo="$1"
build="$2"
out=$(bash "$demo" "$build") || { echo "FAIL: the demo failed"; exit 1; }
failures=0

# The line after the heading that starts with PREFIX must match PATTERN.
expect_after() {  # expect_after PREFIX PATTERN
    local next
    next=$(grep -A1 -F -- "$1" <<<"$out" | sed -n 2p)
    if ! grep -qE -- "$2" <<<"$next"; then
        echo "FAIL: after '$1' came '$next', not /$2/"
        failures=$((failures + 1))
    fi
}

expect_after "== dump:" '^ITEM +VALUE +CHOICES/LIMITS$'
expect_after "== set:" '^EncodeMode: H\.264H -> H\.265 \(not committed yet\)$'
expect_after "== diff:" '^channel 0 changes'
expect_after "== commit:" '^channel 0 sent: accepted$'
expect_after "== verify:" '^ITEM +SENT +DEVICE +RESULT$'
expect_after "== a new run" '^kxconfig .* get '

export_line=$(tail -n 1 <<<"$out")
found=$(eval "$export_line" && command -v kxconfig && command -v kxdevice)
expected="$(cd "$build" && pwd)/tools/kxconfig/kxconfig"
if [ "$(head -n 1 <<<"$found")" != "$expected" ]; then
    echo "FAIL: the last line '$export_line' does not put $expected first on PATH"
    failures=$((failures + 1))
fi
exit $((failures > 0))
