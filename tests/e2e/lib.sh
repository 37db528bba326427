# Sourced (not run) by the end-to-end scripts that start orvo-sim as a program of its own: a
# work folder removed on exit, fail(), no_violations(), sim_start/sim_stop, config_diff and
# term_at_sign_off. The script sets `sim` to orvo-sim's path (and `orvoconf` to orvoconf's
# for config_diff); sim_start sets `device`. A script with processes of its own to end on exit defines on_exit(), which
# runs first.
# shellcheck shell=bash

work="$(mktemp -d)"
export XDG_CONFIG_HOME="$work/config"
sim_pid=
cleanup() {
  if declare -F on_exit >/dev/null; then on_exit; fi
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/log" ] && tail -40 "$work/log" >&2; exit 1; }

# The simulated console reports every reply the program left unanswered; there must be none.
no_violations() {
  if grep -q '^orvo-sim: protocol violation' "$work/log"; then fail "protocol violations"; fi
  grep -q '^orvo-sim: 0 protocol violations$' "$work/log" || fail "orvo-sim reported no violation count"
}

# Starts orvo-sim with these arguments, its messages going to $work/log; sets device.
sim_start() {
  # shellcheck disable=SC2154  # the sourcing script sets sim
  coproc SIM { exec "$sim" "$@" 2>>"$work/log"; }
  # shellcheck disable=SC2153  # SIM_PID is the coproc's
  sim_pid=$SIM_PID  # bash unsets SIM_PID once the coproc is reaped
  # shellcheck disable=SC2034  # for the sourcing script
  read -r -t 10 -u "${SIM[0]}" device || fail "no device path printed"
}

# SIGTERM to orvo-sim, which must then end with status 0.
sim_stop() {
  kill -TERM "$sim_pid" 2>/dev/null || true  # it may have ended already; wait tells how
  wait "$sim_pid" || fail "orvo-sim did not stop cleanly (status $?)"
  sim_pid=
}

# The configuration fields in which two systems differ (identity fields left out).
config_diff() {
  # shellcheck disable=SC2154  # the sourcing script sets orvoconf
  "$orvoconf" diff "$1" "$2" | grep -Ev '^(systemName|location|telephone|directConnection|keypadSetup|lastSync|needsSync):' || true
}

# SIGTERM to the orvoconf run CLI_PID (its stderr in $work/cli.err) once it has come to its
# sign-off, which a console started with `--faults FF/FF:silence` leaves unanswered so the run
# waits there; then what such an end must show: orvo-sim stopped cleanly with no violation,
# status 143, "Interrupted." last, the sign-off sent again.
term_at_sign_off() {
  local what="$1"
  for _ in $(seq 1 400); do
    grep -q 'rx < EndSession' "$work/log" && break
    sleep 0.05
  done
  grep -q 'rx < EndSession' "$work/log" || fail "$what never came to its sign-off"
  kill -TERM "$CLI_PID"
  local status=0
  wait "$CLI_PID" || status=$?
  CLI_PID=
  sim_stop
  no_violations
  [ "$status" -eq 143 ] || fail "$what ended with $status, not 143: $(cat "$work/cli.err")"
  grep -qx 'Interrupted.' <<<"$(tail -1 "$work/cli.err")" || fail "$what: no Interrupted.: $(cat "$work/cli.err")"
  [ "$(grep -c 'rx < EndSession .*: 02 FF FF 00 00 02' "$work/log")" -ge 2 ] || fail "$what: the sign-off was not sent again"
}
