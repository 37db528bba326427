#!/usr/bin/env bash
# orvo-sim from the command line: prints its device, answers frames there and through its
# symlink, logs them, stops cleanly on SIGTERM and saves what it was sent; a second run starts
# from that file.
set -euo pipefail
sim="$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Sends hex bytes to the device and prints the hex of the next n bytes it answers.
exchange() {  # device request-hex n
  local device="$1" request="$2" n="$3" escaped
  escaped="$(printf '%s' "$request" | sed 's/ *\([0-9A-Fa-f][0-9A-Fa-f]\)/\\x\1/g')"
  exec 3<>"$device"
  printf "$escaped" >&3
  timeout 10 head -c "$n" <&3 | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'
  printf '\x06' >&3
  exec 3>&-
}

start() {  # arguments for orvo-sim; sets device
  sim_start "$@"
  [ -c "$device" ] || fail "printed path $device is not a device"
  stty -F "$device" raw -echo
}

# Read whole first: grep -q stops reading early, and a writer killed by SIGPIPE fails the pipe.
grep -q -- "--faults" <<<"$("$sim" --help)" || fail "--help does not describe --faults"
if "$sim" --faults "0A:explode" 2>/dev/null; then fail "a bad fault rule was accepted"; fi

# The command line: a bad one is refused with status 2 and one message before anything starts.
while IFS='|' read -r args message; do
  status=0
  # shellcheck disable=SC2086
  out="$(timeout 5 "$sim" $args 2>&1)" || status=$?
  [ "$status" -eq 2 ] || fail "orvo-sim $args ended with $status, not 2"
  [ "$out" = "orvo-sim: $message"$'\n'"Try 'orvo-sim --help'." ] || fail "orvo-sim $args: $out"
done <<'CASES'
--bogus|unknown option --bogus
--bogus=1|unknown option --bogus
--pac|unknown option --pac
--link|--link needs a value
--pace=yes|--pace takes no value
--dial-result|--dial-result needs a value
--maker Wayne -- --pace|unexpected argument --pace
CASES

# Both forms of a value.
start --link="$work/console" --save "$work/saved.ocf" --maker=Wayne --firmware "E2E 1.0"
[ "$(readlink "$work/console")" = "$device" ] || fail "symlink does not point at $device"

answer="$(exchange "$device" "02 01 01 00 00 FE" 17)"
[ "$answer" = "06 02 01 01 00 0a 45 32 45 20 31 2e 30 00 00 00 89" ] || fail "firmware answer: $answer"
answer="$(exchange "$work/console" "02 12 07 00 10 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 D4" 1)"
[ "$answer" = "06" ] || fail "service types write answer: $answer"
grep -q "ms rx < ReadFirmwareVersion  class 01 code 01 len 0: 02 01 01 00 00 FE" "$work/log" || fail "frame not logged"

sim_stop
[ ! -e "$work/console" ] || fail "symlink left behind"
[ -s "$work/saved.ocf" ] || fail "configuration not saved"

start --config "$work/saved.ocf"
answer="$(exchange "$device" "02 11 07 00 00 E8" 23)"
[ "$answer" = "06 02 11 07 00 10 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 d5" ] \
  || fail "service types read after reload: $answer"
answer="$(exchange "$device" "02 11 0A 00 00 E5" 24)"
[ "${answer:0:23}" = "06 02 11 0a 00 11 08 05" ] || fail "pump maker not kept: $answer"
sim_stop

# --config reads only what can be a system file, and says so at once.
mkfifo "$work/pipe.ocf"
for config in /dev/zero "$work/pipe.ocf"; do
  if out="$(timeout 5 "$sim" --config "$config" 2>&1)"; then fail "--config $config accepted"; fi
  case "$out" in *"$config is not a system file."*) ;; *) fail "--config $config: $out" ;; esac
done
echo "orvo-sim e2e: ok"
