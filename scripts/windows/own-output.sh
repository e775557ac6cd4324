#!/usr/bin/env bash
# Runs a program (under Wine) with its output going to files of its own, then
# passes that output on and ends with the program's exit code.
#
# The first program of a Wine desktop that makes a window, even a hidden one,
# starts the desktop's process (explorer.exe /desktop). Wine forks it from that
# program, so it holds the program's Unix standard output and error open, and
# it lives on as long as other programs use the desktop. CTest waits until
# the output pipe of a test closes: a test that happened to start the desktop
# would seem not to end, long after its program has. Files, unlike the pipe,
# are not waited for.
set -uo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$@" >"$dir/out" 2>"$dir/err"
code=$?
cat "$dir/out"
cat "$dir/err" >&2
# Wine's own start-up failures go unsaid with WINEDEBUG=-all: the code tells
# them (53 for a DLL not found, for one).
if ((code != 0)) && [[ ! -s $dir/out && ! -s $dir/err ]]; then
  echo "own-output.sh: the program ended with exit code $code and wrote nothing" >&2
fi
exit "$code"
