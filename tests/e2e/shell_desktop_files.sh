#!/usr/bin/env bash
# The desktop entry is valid and the file types map *.ocf to application/x-orvoconf and
# *.orvocampaign to application/x-orvocampaign once the shared MIME database is built from them.
set -euo pipefail

data=${1:?usage: shell_desktop_files.sh DATA-FOLDER}
if ! command -v desktop-file-validate >/dev/null || ! command -v update-mime-database >/dev/null; then
  echo "SKIP: desktop-file-utils or shared-mime-info missing (scripts/install-deps installs them)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

desktop-file-validate "$data/orvo-configure.desktop" || fail "desktop entry not valid"
grep -qx 'MimeType=application/x-orvoconf;application/x-orvocampaign;' "$data/orvo-configure.desktop" \
  || fail "desktop entry does not claim application/x-orvoconf and application/x-orvocampaign"
grep -qx 'Exec=orvo-configure %f' "$data/orvo-configure.desktop" \
  || fail "desktop entry does not pass the file to the program"

mkdir -p "$work/mime/packages"
cp "$data/orvo-configure-mime.xml" "$work/mime/packages/orvo-configure.xml"
update-mime-database "$work/mime" >/dev/null 2>&1 || fail "MIME type not accepted"
grep -q '^50:application/x-orvoconf:\*\.ocf$' "$work/mime/globs2" \
  || fail "*.ocf does not map to application/x-orvoconf: $(cat "$work/mime/globs2")"
[ -f "$work/mime/application/x-orvoconf.xml" ] || fail "type not in the built database"
grep -q '^50:application/x-orvocampaign:\*\.orvocampaign$' "$work/mime/globs2" \
  || fail "*.orvocampaign does not map to application/x-orvocampaign: $(cat "$work/mime/globs2")"
[ -f "$work/mime/application/x-orvocampaign.xml" ] || fail "campaign type not in the built database"
if command -v xdg-mime >/dev/null; then
  touch "$work/spring.orvocampaign"
  type=$(XDG_DATA_HOME=$work XDG_DATA_DIRS=$work:/usr/share xdg-mime query filetype "$work/spring.orvocampaign")
  [ "$type" = application/x-orvocampaign ] || fail "xdg-mime names $type for a campaign"
fi
echo PASS
