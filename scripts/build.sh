#!/usr/bin/env bash
# Configures and builds.
# Usage: scripts/build.sh [BUILD_DIR] [--target NAME]... [extra cmake options...]
# Without --target it builds everything. The program ends up at
# BUILD_DIR/quarn610 (default build/quarn610).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
shift || true

targets=()
options=()
while (($#)); do
  if [[ $1 == --target ]]; then
    targets+=(--target "${2:?--target needs a name}")
    shift 2
  else
    options+=("$1")
    shift
  fi
done

# A compiler cache where there is one: clean clones and worktrees on the same
# machine share it (paths taken relative to the folder above the clone).
if command -v ccache >/dev/null && [[ -z ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$PWD")} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi

if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
else
  cmake "$build_dir" "${options[@]}" >/dev/null
fi
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
