#!/usr/bin/env bash
# The options that quarn610 --help names are the options that the user guide's
# table and the manual page describe: none missing, none left over.
# Usage: options_test.sh PROGRAM GUIDE MAN_SOURCE
set -uo pipefail
program=$1
guide=$2
man=$3

# An option is a word that starts with one or two dashes and a letter.
options_in() { grep -oP '(?<![\w-])--?[a-z][a-z-]*' | sort -u; }

help=$("$program" --help) || { echo "FAIL: quarn610 --help failed" >&2; exit 1; }
from_help=$(options_in <<<"$help")

# The guide: the first column of the table under "### Options".
from_guide=$(sed -n '/^### Options$/,/^#/p' "$guide" | grep '^| `-' |
  awk -F ' [|] ' '{ print $1 }' | grep -oP '`-[^`]*`' | options_in)

# The manual page: the entries of its OPTIONS section, each a line that
# starts with a bold option.
from_man=$(sed -n '/^# OPTIONS$/,/^# /p' "$man" | grep '^\*-' | grep -oP '\*-[^*]*\*' | options_in)

# shellcheck source=../support/checks.sh
source "$(dirname "$0")/../support/checks.sh"
compare() {
  local where=$1 documented=$2 option
  [[ -n $documented ]] || { fail "found no options in $where"; return; }
  for option in $(comm -23 <(echo "$from_help") <(echo "$documented")); do
    fail "--help names $option, $where does not"
  done
  for option in $(comm -13 <(echo "$from_help") <(echo "$documented")); do
    fail "$where describes $option, --help does not name it"
  done
}
compare "the guide's option table ($guide)" "$from_guide"
compare "the manual page ($man)" "$from_man"
finish "--help, the guide and the manual page agree on $(wc -l <<<"$from_help") options"
