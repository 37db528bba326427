#!/usr/bin/env bash
# What the package installs besides the programs is valid: AppStream data, desktop entry,
# manual pages, PNG icons of every hicolor size, and the bash completion of orvoconf.
set -euo pipefail

built=$(cd "${1:?usage: package_data.sh BUILT-DATA-FOLDER SOURCE-DATA-FOLDER}" && pwd)
data=$(cd "${2:?}" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
skipped=()

if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$built"/*.metainfo.xml || fail "metainfo not valid"
else
  skipped+=(appstreamcli)
fi
grep -q '<launchable type="desktop-id">orvo-configure.desktop</launchable>' "$built"/*.metainfo.xml \
  || fail "metainfo does not name the desktop entry"
grep -q '<mediatype>application/x-orvoconf</mediatype>' "$built"/*.metainfo.xml \
  || fail "metainfo does not name the file type"
grep -q '<screenshot type="default">' "$built"/*.metainfo.xml || fail "metainfo has no screenshot"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$data/orvo-configure.desktop" || fail "desktop entry not valid"
else
  skipped+=(desktop-file-validate)
fi

for page in orvoconf orvo-configure orvo-sim; do
  gz="$built/man/$page.1.gz"
  [ -s "$gz" ] || fail "no manual page $gz"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$gz" 2>&1 >/dev/null) || true
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$gz" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
      grep -q "^$section" <<<"$text" || fail "$page.1 has no $section section"
    done
  fi
done

if command -v file >/dev/null; then
  for size in 16 22 24 32 48 64 128 256; do
    png="$built/icons/hicolor/${size}x$size/apps/orvo-configure.png"
    [ -f "$png" ] || fail "no $size px icon"
    grep -q "PNG image data, $size x $size" <<<"$(file "$png")" || fail "$png: $(file -b "$png")"
  done
fi

# The completion, with a stand-in orvoconf that knows two COM names.
completion=/usr/share/bash-completion/bash_completion
if [ -f "$completion" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  printf '#!/bin/sh\n[ "$1 $2" = "ports --names" ] && printf "COM1\\nCOM12\\n"\n' >"$work/orvoconf"
  chmod +x "$work/orvoconf"
  touch "$work/north.ocf" "$work/south.ocf" "$work/notes.txt"
  complete_words() {  # the words typed; prints the candidates for the last
    (cd "$work" && PATH="$work:$PATH" bash -c '
      source "$1"; source "$2"; shift 2
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
      COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _orvoconf orvoconf "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$completion" "$built/completion/orvoconf" "$@")
  }
  [ "$(complete_words orvoconf re)" = "$(printf 'report\nretrieve')" ] || fail "verbs: $(complete_words orvoconf re)"
  [ "$(complete_words orvoconf --quiet se)" = "send" ] || fail "verb after --quiet"
  [ "$(complete_words orvoconf retrieve --port '')" = "$(printf 'COM1\nCOM12')" ] \
    || fail "COM names: $(complete_words orvoconf retrieve --port '')"
  [ "$(complete_words orvoconf send '')" = "$(printf 'north.ocf\nsouth.ocf')" ] \
    || fail "system files: $(complete_words orvoconf send '')"
  grep -qx -- --verify <<<"$(complete_words orvoconf send --v)" || fail "send options"
  [ "$(complete_words orvoconf password '')" = "$(printf -- 'attendant\nmanager')" ] \
    || fail "password: $(complete_words orvoconf password '')"
  [ "$(complete_words orvoconf password manager '')" = "-" ] \
    || fail "password manager: $(complete_words orvoconf password manager '')"
else
  skipped+=(bash-completion)
fi

[ ${#skipped[@]} -eq 0 ] || echo "not checked (tools missing): ${skipped[*]}"
echo PASS
