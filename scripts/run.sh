#!/usr/bin/env bash
# Installs what is missing, builds the program (only its own target; the test
# command builds the rest), and starts it. Without arguments it runs on the
# simulated box; any arguments go to the program instead (for a real box:
# scripts/run.sh --port COM2=/dev/ttyUSB0).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh build --target quarn610

if (($# == 0)); then
  set -- --simulate
fi
exec build/quarn610 "$@"
