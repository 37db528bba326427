#!/usr/bin/env bash
# A price change with a time window and the consoles' clocks, against orvo-sim as separate
# programs with the production waits: over two links, nothing reaches a console before
# --not-before (the simulators' logs carry times) and --set-clock leaves each console's clock
# within 2 s of this machine's; behind a modem, a station still pending when the deadline
# passes ends "missed the deadline" and is never called, while the one under way finishes.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
pids=()
on_exit() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}

# Starts orvo-sim in the background with its log in $work/$1.log; sets device.
start_sim() {
  local name="$1"
  shift
  "$sim" "$@" >"$work/$name.dev" 2>"$work/$name.log" &
  pids+=($!)
  for _ in $(seq 1 100); do
    [ -s "$work/$name.dev" ] && break
    sleep 0.1
  done
  device="$(head -1 "$work/$name.dev")"
  [ -n "$device" ] || fail "$name: no device path"
}
stop_sims() {
  local pid
  for pid in "${pids[@]}"; do
    kill -TERM "$pid"
    wait "$pid" || fail "an orvo-sim did not stop cleanly"
  done
  pids=()
}
# The first frame a console received, in milliseconds of its log.
first_frame_ms() { sed -n 's/^ *\([0-9]*\) ms .*rx .*: 02 .*/\1/p' "$1" | head -1; }

prices='{"prices": [{"self": 1999, "mini": 2099, "full": 2199}, {}, {}, {}, {}, {}, {}, {}], "tanks": [{"product": 1, "volume": 10000000}, {}, {}, {}, {}, {}, {}, {}]}'
for n in 1 2; do
  "$orvoconf" new "$work/d$n.ocf" --direct --name "Direct $n" --telephone "555-010$n" >/dev/null
  "$orvoconf" apply "$work/d$n.ocf" - <<<"$prices" >/dev/null || fail "d$n not applied"
done
printf 'product,self,mini,full\n1,2.049,,\n' >"$work/prices.csv"

# Two links, not before five seconds from now, clocks set.
start_sim one --config "$work/d1.ocf"
first="$device"
start_sim two --config "$work/d2.ocf"
second="$device"
not_before=$(( $(date +%s) + 6 ))
"$orvoconf" campaign new "$work/spring" --prices "$work/prices.csv" --not-before "$(date -d "@$not_before" '+%Y-%m-%d %H:%M:%S')" \
  --set-clock "$work/d1.ocf" "$work/d2.ocf" >"$work/new.out" || fail "campaign new: $(cat "$work/new.out")"
grep -q '^Not before ' "$work/new.out" || fail "the preview does not name the time: $(cat "$work/new.out")"
"$orvoconf" campaign run "$work/spring" --port "$first" --port "$second" --pause-ms 0 >"$work/run.out" 2>&1 \
  || fail "campaign run: $(cat "$work/run.out")"
grep -q "^waiting until $(date -d "@$not_before" '+%Y-%m-%d %H:%M:%S')" "$work/run.out" \
  || fail "no waiting line: $(cat "$work/run.out")"
for name in one two; do
  frame=$(first_frame_ms "$work/$name.log")
  [ -n "$frame" ] || fail "$name got no frame"
  zero=$(sed -n 's/^orvo-sim: log times in ms from \([0-9]*\) ms after 1970.*/\1/p' "$work/$name.log")
  [ -n "$zero" ] || fail "$name's log does not say when its times start"
  early=$(( not_before * 1000 - zero - frame ))
  [ "$early" -le 0 ] || fail "$name got a frame $early ms early"
done
for port in "$first" "$second"; do
  console_date=$("$orvoconf" date get --port "$port" 2>>"$work/log")
  console_time=$("$orvoconf" time get --port "$port" 2>>"$work/log")
  offset=$(( $(date -d "$console_date $console_time" +%s) - $(date +%s) ))
  [ "${offset#-}" -le 2 ] || fail "the console's clock is $offset s off"
done
grep -q '"result": "done; clock set (it was ' <<<"$("$orvoconf" campaign status "$work/spring" --json)" \
  || fail "the attempt does not record the clock: $("$orvoconf" campaign status "$work/spring" --json)"
stop_sims
cat "$work/one.log" "$work/two.log" >>"$work/log"
no_violations

# A deadline while a station is pending behind a modem.
for n in 1 2; do
  "$orvoconf" new "$work/m$n.ocf" --name "Modem $n" --telephone "555-020$n" >/dev/null
  "$orvoconf" apply "$work/m$n.ocf" - <<<"$prices" >/dev/null || fail "m$n not applied"
done
start_sim fleet --modem --connect-delay 100 --station "555-0201=$work/m1.ocf" --station "555-0202=$work/m2.ocf"
deadline=$(( $(date +%s) + 8 ))
"$orvoconf" campaign new "$work/late" --prices "$work/prices.csv" --deadline "$(date -d "@$deadline" '+%Y-%m-%dT%H:%M:%S%:z')" \
  "$work/m1.ocf" "$work/m2.ocf" >"$work/new2.out" || fail "campaign new: $(cat "$work/new2.out")"
status=0
"$orvoconf" campaign run "$work/late" --modem "$device" --pause-ms 0 >"$work/run2.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "the late run ended with $status: $(cat "$work/run2.out")"
grep -qx 'Modem 1: done' "$work/run2.out" || fail "the station under way did not finish: $(cat "$work/run2.out")"
grep -qx 'Modem 2: failed: missed the deadline' "$work/run2.out" || fail "no missed deadline: $(cat "$work/run2.out")"
stop_sims
cat "$work/fleet.log" >>"$work/log"
no_violations
if grep -q 'ATDT5550202' "$work/fleet.log"; then fail "the station past the deadline was dialled"; fi
if grep -q '\[555-0202\]' "$work/fleet.log"; then fail "a frame reached the station past the deadline"; fi
echo "campaign window end-to-end: ok"
