#!/usr/bin/env bash
# scripts/install-deps as an ordinary user on a machine that has everything: it must neither
# call apt-get nor sudo (fakes first in PATH record any call), for both package sets.
set -euo pipefail
script="$1"
for set in run test; do
  while read -r p; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "SKIP: $p is not installed here"
      exit 77
    fi
  done < <(bash "$script" --list "$set")
done
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to drop to an unprivileged user"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in apt-get sudo apt; do
  printf '#!/bin/sh\necho "%s $*" >> %s/calls\nexit 1\n' "$tool" "$work" > "$work/bin/$tool"
  chmod 755 "$work/bin/$tool"
done
: > "$work/calls"
chmod 777 "$work" && chmod 666 "$work/calls"
cp "$script" "$work/install-deps" && chmod 755 "$work/install-deps"

for set in run test; do
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env PATH="$work/bin:/usr/bin:/bin" HOME="$work" bash "$work/install-deps" "$set" \
    || { echo "FAIL: install-deps $set failed as an ordinary user"; cat "$work/calls"; exit 1; }
done
if [ -s "$work/calls" ]; then
  echo "FAIL: install-deps called a package tool with nothing missing:"; cat "$work/calls"; exit 1
fi
echo "PASS"
