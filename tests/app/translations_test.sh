#!/usr/bin/env bash
# Every text of the window has its translation in every .ts file, and no
# translation is left of a text the window no longer has: lupdate, run over
# app/ and components/ as the update_translations target runs it, finds
# nothing unfinished, vanished or obsolete.
# Usage: translations_test.sh LUPDATE SOURCE_DIR TS_FILE...
set -uo pipefail
lupdate=$1
source_dir=$2
shift 2

# shellcheck source=../support/checks.sh
source "$(dirname "$0")/../support/checks.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for ts in "$@"; do
  name=$(basename "$ts")
  cp "$ts" "$tmp/$name"
  # Without -no-obsolete, so that a text gone from the sources shows.
  if ! (cd "$source_dir" && "$lupdate" -source-language de -locations none -extensions cpp,h -I . \
    app components -ts "$tmp/$name") >"$tmp/lupdate.log" 2>&1; then
    fail "lupdate failed on $name: $(cat "$tmp/lupdate.log")"
    continue
  fi
  grep -qi 'warning' "$tmp/lupdate.log" && fail "lupdate warns about $name: $(grep -i warning "$tmp/lupdate.log")"
  texts=$(grep -c '<source>' "$tmp/$name")
  ((texts > 0)) || fail "$name has no texts"
  while read -r line; do
    fail "$name: $line"
  done < <(awk '/<source>/ { source = $0 }
    /type="(unfinished|vanished|obsolete)"/ { match($0, /type="[a-z]+"/); print substr($0, RSTART + 6, RLENGTH - 7) ": " source }' \
    "$tmp/$name" | sed 's/ *<source>\(.*\)<\/source>/"\1"/')
  echo "$name: $texts texts"
done
finish "every text has its translation, and every translation its text"
