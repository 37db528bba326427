#!/usr/bin/env bash
# --version and --help of the three programs: "NAME VERSION" and status 0; the desktop program
# answers both with no display at all.
set -euo pipefail

orvoconf=${1:?usage: program_manners.sh ORVOCONF ORVO-SIM ORVO-CONFIGURE VERSION}
sim=${2:?}
desktop=${3:?}
version=${4:?}
fail() { echo "FAIL: $*"; exit 1; }

# No display of any kind, and no platform forced.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
export XDG_CONFIG_HOME=$XDG_RUNTIME_DIR/config

check() {  # NAME PROGRAM: both flags
  local name=$1 program=$2 out status
  out=$("$program" --version 2>"$XDG_RUNTIME_DIR/err") && status=0 || status=$?
  [ "$status" -eq 0 ] || fail "$name --version: status $status: $(cat "$XDG_RUNTIME_DIR/err")"
  [ "$out" = "$name $version" ] || fail "$name --version printed '$out', not '$name $version'"
  out=$("$program" --help 2>"$XDG_RUNTIME_DIR/err") && status=0 || status=$?
  [ "$status" -eq 0 ] || fail "$name --help: status $status: $(cat "$XDG_RUNTIME_DIR/err")"
  grep -q -- '--version' <<<"$out" || fail "$name --help does not mention --version"
  grep -q -- '--help' <<<"$out" || fail "$name --help does not mention --help"
}

check orvoconf "$orvoconf"
check orvo-sim "$sim"
check orvo-configure "$desktop"

grep -q -- '--quiet' <<<"$("$orvoconf" --help)" || fail "orvoconf --help does not mention --quiet"
# Output that cannot be written is a failure, for --version as for --help.
for flag in --version --help; do
  if "$orvoconf" "$flag" >/dev/full 2>/dev/null; then fail "orvoconf $flag >/dev/full ended with 0"; fi
done
grep -q '^Exit status:' <<<"$("$orvoconf" ports --help)" || fail "orvoconf ports --help has no exit status"
grep -q -- '--demo' <<<"$("$desktop" -h)" || fail "orvo-configure -h does not list --demo"
# Without a display a real start still fails, but the flags above did not need one.
if "$desktop" >/dev/null 2>&1; then fail "orvo-configure started without a display"; fi
echo PASS
