#!/usr/bin/env bash
# The bash completion that the build writes from orvoconf's option tables: every verb of
# `orvoconf --help` completes, and every option that a verb's --help lists completes after that
# verb (after its first word, for campaign's commands and the like).
set -euo pipefail

orvoconf=${1:?usage: completion.sh ORVOCONF COMPLETION}
script=$(cd "$(dirname "${2:?}")" && pwd)/$(basename "$2")
completion=/usr/share/bash-completion/bash_completion
if [ ! -f "$completion" ]; then
  echo "bash-completion is not installed (scripts/install-deps installs it)"
  exit 77
fi
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
mkdir -p "$work/bin" "$work/empty"
ln -s "$(cd "$(dirname "$orvoconf")" && pwd)/$(basename "$orvoconf")" "$work/bin/orvoconf"

complete_words() {  # the words typed; prints the candidates for the last, one a line
  (cd "$work/empty" && PATH="$work/bin:$PATH" bash -c '
    source "$1"; source "$2"; shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _orvoconf orvoconf "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort -u' _ "$completion" "$script" "$@")
}
# The option lines of a --help (written from the same tables): "  --port NAME  ...", "  -o, --output".
options_of() { sed -n 's/^  \(-[a-zA-Z], \)\{0,1\}\(--[a-z][a-z0-9-]*\).*/\2/p' | sort -u; }

verbs=$("$orvoconf" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$verbs" ] || fail "no verbs in orvoconf --help"
offered=$(complete_words orvoconf '')
for verb in $verbs; do
  grep -qx -- "$verb" <<<"$offered" || fail "verb $verb does not complete"
done
for option in $("$orvoconf" --help | sed -n '/^Options/,/^$/p' | options_of); do
  grep -qx -- "$option" <<<"$offered" || grep -qx -- "$option" <<<"$(complete_words orvoconf -)" \
    || fail "global option $option does not complete"
done

checked=0
for verb in $verbs; do
  candidates=$(complete_words orvoconf "$verb" --)
  for first in $(complete_words orvoconf "$verb" ''); do
    candidates+=$'\n'$(complete_words orvoconf "$verb" "$first" --)
  done
  for option in $("$orvoconf" "$verb" --help | options_of); do
    grep -qx -- "$option" <<<"$candidates" || fail "$verb: $option does not complete"
    checked=$((checked + 1))
  done
done
[ "$checked" -gt 0 ] || fail "no option was checked"

# An option completes after the command it belongs to, and its value is what it names.
grep -qx -- --attempts <<<"$(complete_words orvoconf campaign run --a)" || fail "campaign run --attempts"
! grep -qx -- --json <<<"$(complete_words orvoconf campaign run --)" || fail "campaign run offers status's --json"
[ "$(complete_words orvoconf campaign '')" = "$(printf 'list\nnew\nreport\nrun\nstatus')" ] \
  || fail "campaign commands: $(complete_words orvoconf campaign '')"
[ -z "$(complete_words orvoconf doctor --init '')" ] || fail "doctor --init offers words"
grep -qx -- --timeout-ms <<<"$(complete_words orvoconf doctor --modem --)" || fail "doctor --modem is a flag"
[ "$(complete_words orvoconf audit --items '')" = "$(printf 'all\nprices')" ] \
  || fail "audit --items offers: $(complete_words orvoconf audit --items '')"
touch "$work/empty/fleet.json"
grep -qx fleet.json <<<"$(complete_words orvoconf campaign new --from-audit '')" || fail "campaign new --from-audit offers no file"
echo "PASS ($checked options of $(wc -w <<<"$verbs") verbs)"
