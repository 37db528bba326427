#!/usr/bin/env bash
# Every relative link of the project's Markdown documents names a file that exists and, for a
# link into a Markdown file, a heading of it (GitHub's anchors: lower case, punctuation dropped,
# blanks to '-', a repeated heading numbered -1, -2, ...). Code blocks and code spans are not
# read; links to other sites are not followed.
# Usage: check_links.sh FILE.md...    check_links.sh --self-test
set -euo pipefail

# The anchors of one Markdown file, one a line.
anchors() {
  awk '
    /^```/ { fenced = !fenced; next }
    fenced || !/^#+ / { next }
    {
      text = $0
      sub(/^#+ +/, "", text); sub(/ +#* *$/, "", text)
      text = tolower(text)
      gsub(/[^a-z0-9 _\200-\377-]/, "", text)
      gsub(/ /, "-", text)
      n = seen[text]++
      print (n ? text "-" n : text)
    }' "$1"
}

# "target" per relative link of one file, one a line.
links() {
  awk '
    /^```/ { fenced = !fenced; next }
    fenced { next }
    {
      line = $0
      gsub(/`[^`]*`/, "", line)
      while (match(line, /\]\([^) ]+\)/)) {
        target = substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, RSTART + RLENGTH)
        if (target !~ /^[a-z]+:/) print target
      }
    }' "$1"
}

check() {
  local bad=0 file target path anchor dir
  for file in "$@"; do
    dir=$(dirname "$file")
    while IFS= read -r target; do
      path=${target%%#*}
      anchor=
      [[ $target == *#* ]] && anchor=${target#*#}
      if [ -z "$path" ]; then path=$file; else path=$dir/$path; fi
      if [ ! -e "$path" ]; then
        echo "$file: link to $target: no file $path"
        bad=1
      elif [ -n "$anchor" ] && [[ $path == *.md ]] && ! anchors "$path" | grep -qxF -- "$anchor"; then
        echo "$file: link to $target: no heading #$anchor in $path"
        bad=1
      fi
    done < <(links "$file")
  done
  return $bad
}

if [ "${1:-}" = --self-test ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/docs"
  printf '# Guide\n\n## Simulated console (`orvo-sim`)\n\n## Twice\n\n## Twice\n' >"$work/docs/guide.md"
  printf '%s\n' '# Top' '[a](docs/guide.md#simulated-console-orvo-sim) [b](docs/guide.md#twice-1)' \
    '[c](#top) `[not](a-link.md)`' '```' '[inside](a-code-block.md)' '```' >"$work/good.md"
  check "$work/good.md" || { echo "self-test: a good file was refused"; exit 1; }
  for broken in '[x](docs/missing.md)' '[x](docs/guide.md#no-such-heading)' '[x](#nowhere)' \
    '[x](docs/guide.md#twice-2)'; do
    printf '# Top\n\n%s\n' "$broken" >"$work/bad.md"
    if check "$work/bad.md" >/dev/null; then
      echo "self-test: $broken was not found broken"
      exit 1
    fi
  done
  echo "self-test: ok"
  exit 0
fi

[ $# -gt 0 ] || { echo "usage: check_links.sh FILE.md... | --self-test" >&2; exit 2; }
check "$@"
