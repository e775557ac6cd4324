#!/usr/bin/env bash
# The manual page as the build made it: both formatters read it without a
# warning. scdoc starts every section and indented block with a paragraph
# macro that mandoc calls redundant; those notes alone are let through.
# Usage: man_page_test.sh PAGE MANDOC GROFF
set -uo pipefail
page=$1
mandoc=$2
groff=$3

[[ -s $page ]] || { echo "FAIL: no manual page at $page (is scdoc installed?)" >&2; exit 1; }
[[ -x $mandoc ]] || { echo "FAIL: no mandoc (package mandoc)" >&2; exit 1; }
[[ -x $groff ]] || { echo "FAIL: no groff (package groff-base)" >&2; exit 1; }

# shellcheck source=../support/checks.sh
source "$(dirname "$0")/../support/checks.sh"
notes=$("$mandoc" -T lint -W warning "$page" 2>&1 |
  grep -v -e ': WARNING: skipping paragraph macro: PP empty$' \
    -e ': WARNING: skipping paragraph macro: PP after SH$')
if [[ -n $notes ]]; then
  fail "mandoc -T lint:"$'\n'"$notes"
fi
notes=$("$groff" -ww -z -man "$page" 2>&1)
if [[ -n $notes ]]; then
  fail "groff -ww:"$'\n'"$notes"
fi
finish "$page: no warnings"
