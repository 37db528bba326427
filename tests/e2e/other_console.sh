#!/usr/bin/env bash
# The console that answers a station's number must be the station's own: orvoconf over the
# simulated modem, with the production waits. A retrieve records the console; another console
# answering the same number is sent nothing until --accept-console takes it.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start() { sim_start --modem --quiet --connect-delay 100 "$@"; }  # sets device
# The write frames in a trace.
writes() { grep -c '^ *[0-9]* ms > .*: 02 12 ' "$1" || true; }

"$orvoconf" new "$work/st.ocf" --name North --telephone 555-0101 >/dev/null

# The station's own console.
start --serial E2E-OWN-1
"$orvoconf" retrieve "$work/st.ocf" --modem "$device" --dial 555-0101 2>>"$work/log" </dev/null \
  || fail "retrieve over the modem failed"
grep -q '^Serial Number=E2E-OWN-1' "$work/st.ocf.console" || fail "the console was not recorded"
sim_stop
no_violations

# The number now reaches another console.
"$orvoconf" apply "$work/st.ocf" - <<<'{"prices": [{"self": 2345}, {}, {}, {}, {}, {}, {}, {}]}' >/dev/null \
  || fail "price change not applied"
cp "$work/st.ocf" "$work/before.ocf"
start --serial E2E-OTHER-2
status=0
"$orvoconf" send "$work/st.ocf" --changes --yes --pause-ms 0 --modem "$device" --dial 555-0101 \
  --trace "$work/refused.trace" >"$work/refused.out" 2>"$work/refused.err" </dev/null || status=$?
[ "$status" -eq 2 ] || fail "another console: status $status, not 2: $(cat "$work/refused.err")"
grep -q "another console answered (serial E2E-OTHER-2, this station's console is E2E-OWN-1)" "$work/refused.err" \
  || fail "no refusal: $(cat "$work/refused.err")"
[ "$(writes "$work/refused.trace")" -eq 0 ] || fail "frames were written to another console"
cmp -s "$work/st.ocf" "$work/before.ocf" || fail "the station file changed"
grep -q '^Serial Number=E2E-OWN-1' "$work/st.ocf.console" || fail "the recorded console changed"
sim_stop
no_violations

# Taken as the station's console: the change goes, and the new console is the station's.
start --serial E2E-OTHER-2
"$orvoconf" send "$work/st.ocf" --changes --yes --pause-ms 0 --modem "$device" --dial 555-0101 --accept-console \
  --trace "$work/accepted.trace" >>"$work/log" 2>&1 </dev/null || fail "the accepted send failed"
[ "$(writes "$work/accepted.trace")" -gt 0 ] || fail "nothing was written after --accept-console"
grep -q '^Serial Number=E2E-OTHER-2' "$work/st.ocf.console" || fail "the accepted console was not recorded"
grep -q '"needsSync": 0' <<<"$("$orvoconf" dump "$work/st.ocf")" || fail "the send was not recorded"
sim_stop
no_violations
echo "other console end-to-end: ok"
