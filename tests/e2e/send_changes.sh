#!/usr/bin/env bash
# orvoconf send --changes against orvo-sim as separate programs: only the changed items (and
# the changed pump's hoses) go over the line between the configuration version and the console
# setup, a dry run sends nothing, and the before-send copy puts the console back.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start() { sim_start --quiet "$@"; }  # arguments for orvo-sim; sets device
# The item codes of the write frames in a trace, pump number after a hose frame: "15 05/3 04 0A".
writes() {
  local stx class code high low first rest
  # Trace lines of frames sent: "  12 ms > Name  class 12 code 04 len 56: 02 12 04 ...".
  sed -n 's/^ *[0-9]* ms > .*: \(02 12 .*\)$/\1/p' "$1" | while read -r stx class code high low first rest; do
    if [ "$code" = 05 ] || [ "$code" = 12 ]; then printf '%s/%d ' "$code" "$((16#$first))"; else printf '%s ' "$code"; fi
  done
}

"$orvoconf" new "$work/seed.ocf" --direct --name Seed >/dev/null
"$orvoconf" apply "$work/seed.ocf" - <<<'{"prices": [{"self": 3199, "mini": 3299, "full": 3399}, {}, {}, {}, {}, {}, {}, {}]}' \
  || fail "seed not applied"
start --config "$work/seed.ocf" --maker Wayne --save "$work/console.ocf"
"$orvoconf" retrieve "$work/sys.ocf" --port "$device" 2>>"$work/log" || fail "retrieve failed"
cp "$work/sys.ocf" "$work/original.ocf"

hose='[{"product": 1, "firstTank": 1}, {}, {}, {}, {}, {}, {}, {}]'
"$orvoconf" apply "$work/sys.ocf" - <<JSON || fail "change not applied"
{"prices": [{"self": 3249}, {}, {"full": 1999}, {}, {}, {}, {}, {}],
 "pumps": [{}, {}, {"hoses": $hose}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]}
JSON

# A dry run prints the differences and the frames, and writes nothing.
out="$("$orvoconf" send "$work/sys.ocf" --changes --dry-run --port "$device" --trace "$work/dry.trace" 2>>"$work/log")" \
  || fail "dry run failed"
grep -q 'Prices, product 1, Self: console 3.199, file 3.249' <<<"$out" || fail "dry run: no price difference: $out"
grep -q '^  hose assignment, pump 3: 02 12 05 00 1D 03 01' <<<"$out" || fail "dry run: no hose frame: $out"
[ -z "$(writes "$work/dry.trace")" ] || fail "dry run wrote: $(writes "$work/dry.trace")"

# The send writes the version, pump 3's hoses, the prices and the setup, and verifies them.
err="$("$orvoconf" send "$work/sys.ocf" --changes --yes --pause-ms 0 --port "$device" --trace "$work/send.trace" \
  2>&1 </dev/null)" || fail "send --changes failed: $err"
[ "$(writes "$work/send.trace")" = "15 05/3 04 0A " ] || fail "frames written: $(writes "$work/send.trace")"
grep -q '^Sent hose assignment, pump 3\.$' <<<"$err" || fail "the hose item was not named: $err"
grep -q '^Sent price assignment\.$' <<<"$err" || fail "the price item was not named: $err"
grep -q '"needsSync": 0' <<<"$("$orvoconf" dump "$work/sys.ocf")" || fail "needsSync not cleared"

# Nothing left to send: nothing written, status 0.
"$orvoconf" send "$work/sys.ocf" --changes --yes --pause-ms 0 --port "$device" --trace "$work/again.trace" \
  >>"$work/log" 2>&1 </dev/null || fail "an unchanged send failed"
[ -z "$(writes "$work/again.trace")" ] || fail "an unchanged send wrote: $(writes "$work/again.trace")"

# The before-send copy puts the console back.
entry="$(ls "$work"/sys.ocf.history/*-before-send.ocf | head -1)"
[ -f "$entry" ] || fail "no before-send copy"
"$orvoconf" send "$entry" --changes --yes --pause-ms 0 --port "$device" >>"$work/log" 2>&1 </dev/null \
  || fail "sending the before-send copy failed"
sim_stop
no_violations
[ -z "$(config_diff "$work/original.ocf" "$work/console.ocf")" ] \
  || fail "console not back: $(config_diff "$work/original.ocf" "$work/console.ocf")"
echo "ok"
