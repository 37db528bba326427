# Sourced (not run) by the end-to-end scripts that start orvo-sim as a program of its own: a
# work folder removed on exit, fail(), no_violations(), sim_start/sim_stop and config_diff. The
# script sets `sim` to orvo-sim's path (and `orvoconf` to orvoconf's for config_diff); sim_start
# sets `device`. A script with processes of its own to end on exit defines on_exit(), which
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
