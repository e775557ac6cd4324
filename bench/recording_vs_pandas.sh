#!/usr/bin/env bash
# A day of `quarn610 record --format csv` at 20 ms (4.32 million lines),
# loaded by the program's reader and by pandas.read_csv in one run, and the
# statistics of every terminal worked out by both; prints the times, their
# ratios, the memory a loaded day holds and the machine's load.
# Installs Debian's python3-pandas when it is missing.
# Usage: bench/recording_vs_pandas.sh [BUILD_DIR]   (default build-rel)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
# Debian's Python, which Debian's pandas belongs to (not one of a version manager).
py=/usr/bin/python3

if ! "$py" -c 'import pandas' 2>/dev/null; then
  apt-get update -qq && apt-get install -y -qq python3-pandas >/dev/null
fi
scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release --target recording_bench >/dev/null

day=$(mktemp -d)/day.csv
trap 'rm -rf "$(dirname "$day")"' EXIT
ours=$("$build/bench/recording_bench" "$day" --benchmark_format=csv 2>/dev/null)
echo "$ours" | grep '^memory'
load_ms=$(echo "$ours" | grep '^"BM_LoadDay' | cut -d, -f3)
stats_ms=$(echo "$ours" | grep '^"BM_LoadAndStatisticsDay' | cut -d, -f3)

read -r pandas_load pandas_stats < <("$py" - "$day" <<'PY'
import sys, time
import numpy as np
import pandas as pd
path = sys.argv[1]
loads, stats = [], []
for _ in range(3):
    t0 = time.perf_counter()
    df = pd.read_csv(path)
    t1 = time.perf_counter()
    t = df["t_s"].to_numpy()
    for col in df.columns[1:]:
        v = df[col]
        v.count(); v.min(); v.max(); v.mean(); v.std()
        np.polyfit(t, v.to_numpy(), 1)
    t2 = time.perf_counter()
    loads.append((t1 - t0) * 1000)
    stats.append((t2 - t0) * 1000)
print(sorted(loads)[1], sorted(stats)[1])
PY
)
printf 'load:             ours %8.0f ms   pandas.read_csv %8.0f ms   ratio %.2f (target <= 0.33)\n' \
  "$load_ms" "$pandas_load" "$(echo "$load_ms / $pandas_load" | bc -l)"
printf 'load + figures:   ours %8.0f ms   pandas           %8.0f ms   ratio %.2f (target <= 0.33)\n' \
  "$stats_ms" "$pandas_stats" "$(echo "$stats_ms / $pandas_stats" | bc -l)"
uptime
