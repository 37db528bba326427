#!/usr/bin/env bash
# SIGTERM to orvoconf retrieve once every item has been read (the console is slow to take the
# sign-off): the retrieve is complete, so the system file keeps what was read, and the run still
# ends as interrupted, signed off, with 143.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
CLI_PID=
on_exit() {
  if [ -n "$CLI_PID" ]; then kill -KILL "$CLI_PID" 2>/dev/null || true; fi
}

"$orvoconf" new "$work/seed.ocf" --direct --name Seed >/dev/null
cat >"$work/seed.json" <<JSON
{"consoleSetup": {"consoleType": 16, "maxPreset": 750},
 "products": [{"code": "DSL", "name": "Diesel"}, {}, {}, {}, {}, {}, {}, {}],
 "receiptHeader": ["Late Fuel", "", "", ""]}
JSON
"$orvoconf" apply "$work/seed.ocf" "$work/seed.json" >/dev/null || fail "seed not applied"
"$orvoconf" new "$work/station.ocf" --direct --name Station >/dev/null

# The first sign-off goes unanswered: the run waits a read time-out before it tries again.
sim_start --config "$work/seed.ocf" --faults 'FF/FF:silence'
"$orvoconf" retrieve "$work/station.ocf" --port "$device" >"$work/cli.out" 2>"$work/cli.err" </dev/null &
CLI_PID=$!
term_at_sign_off retrieve
[ -z "$(config_diff "$work/station.ocf" "$work/seed.ocf")" ] \
  || fail "the file does not hold what was read: $(config_diff "$work/station.ocf" "$work/seed.ocf")"
echo "retrieve interrupted once read: ok"
