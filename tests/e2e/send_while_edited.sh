#!/usr/bin/env bash
# An edit made to a station file while a send runs is never undone: orvoconf apply during a
# paced send (the full one and the one of changes) succeeds, and the send then saves nothing,
# says so and keeps what it sent as the recovery copy. The same for a retrieve into the file
# from a console paced at 9600 baud.
set -euo pipefail
sim="$1"
orvoconf="$2"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
SENDER=
on_exit() {
  if [ -n "$SENDER" ]; then kill "$SENDER" 2>/dev/null || true; fi
}

# The recovery copy goes to the default folder, never to the user's own documents.
mkdir -p "$work/config/Quillon Works, Inc" "$work/docs"
printf '[Settings]\nDefault%%20Directory=%s\n' "$work/docs" >"$work/config/Quillon Works, Inc/Orvo Configure.conf"

"$orvoconf" new "$work/seed.ocf" --direct --name Seed >/dev/null
sim_start --quiet --config "$work/seed.ocf"

price=2345
for mode in full changes; do
  rm -f "$work"/docs/*
  price=$((price + 111))  # something the console does not hold yet
  "$orvoconf" retrieve "$work/st.ocf" --port "$device" 2>>"$work/log" </dev/null || fail "$mode: retrieve failed"
  "$orvoconf" apply "$work/st.ocf" - <<<'{"prices": [{"self": '"$price"'}, {}, {}, {}, {}, {}, {}, {}]}' >/dev/null \
    || fail "$mode: price change not applied"
  args=(send "$work/st.ocf" --yes --pause-ms 700 --port "$device" --trace "$work/$mode.trace")
  [ "$mode" = changes ] && args+=(--changes)
  : >"$work/$mode.trace"
  "$orvoconf" "${args[@]}" >"$work/$mode.out" 2>"$work/$mode.err" </dev/null &
  SENDER=$!
  # Once the first item has gone out, the file is edited.
  for _ in $(seq 1 100); do
    grep -q '> .*: 02 12 ' "$work/$mode.trace" 2>/dev/null && break
    sleep 0.05
  done
  grep -q '> .*: 02 12 ' "$work/$mode.trace" || fail "$mode: the send wrote nothing"
  "$orvoconf" apply "$work/st.ocf" - <<<'{"location": "Edited during '"$mode"'"}' 2>>"$work/log" \
    || fail "$mode: the apply during the send failed"
  status=0
  wait "$SENDER" || status=$?
  SENDER=
  [ "$status" -eq 1 ] || fail "$mode: the send ended with $status, not 1: $(cat "$work/$mode.err")"
  grep -qF "$work/st.ocf was changed while the console was being updated; it was not saved." "$work/$mode.err" \
    || fail "$mode: not said: $(cat "$work/$mode.err")"
  grep -q '"location": "Edited during '"$mode"'"' <<<"$("$orvoconf" dump "$work/st.ocf")" || fail "$mode: the edit was undone"
  copy="$(ls "$work"/docs/st\ \(recovered\ *\).ocf 2>/dev/null | head -1)"
  [ -n "$copy" ] || fail "$mode: no recovery copy: $(cat "$work/$mode.err")"
  grep -qF "the system as sent was saved to $copy" "$work/$mode.err" || fail "$mode: the copy was not named"
  sent="$("$orvoconf" dump "$copy")"
  grep -q '"needsSync": 0' <<<"$sent" || fail "$mode: the copy does not record the send"
  if grep -q '"location": "Edited during '"$mode"'"' <<<"$sent"; then fail "$mode: the copy is not what was sent"; fi
done
sim_stop
no_violations

rm -f "$work"/docs/*
sim_start --quiet --pace --config "$work/seed.ocf"
: >"$work/retrieve.trace"
"$orvoconf" retrieve "$work/st.ocf" --port "$device" --trace "$work/retrieve.trace" \
  >"$work/retrieve.out" 2>"$work/retrieve.err" </dev/null &
SENDER=$!
for _ in $(seq 1 100); do
  grep -q '> .*: 02 11 ' "$work/retrieve.trace" 2>/dev/null && break
  sleep 0.02
done
"$orvoconf" apply "$work/st.ocf" - <<<'{"location": "Edited during the retrieve"}' 2>>"$work/log" \
  || fail "retrieve: the apply during the retrieve failed"
status=0
wait "$SENDER" || status=$?
SENDER=
[ "$status" -eq 1 ] || fail "retrieve: ended with $status, not 1: $(cat "$work/retrieve.err")"
grep -qF "$work/st.ocf was changed while the console was being updated; it was not saved." "$work/retrieve.err" \
  || fail "retrieve: not said: $(cat "$work/retrieve.err")"
grep -q '"location": "Edited during the retrieve"' <<<"$("$orvoconf" dump "$work/st.ocf")" \
  || fail "retrieve: the edit was undone"
grep -qF "the retrieved system was saved to $work/docs/st (recovered " "$work/retrieve.err" \
  || fail "retrieve: no recovery copy named: $(cat "$work/retrieve.err")"
sim_stop
no_violations
echo "send while edited end-to-end: ok"
