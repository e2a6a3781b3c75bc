#!/usr/bin/env bash
# Runs every fuzz target in a build folder for a bounded time, all at once,
# seeded from tests/fuzz/corpus/<target>/.  Fails if any target finds a crash.
set -euo pipefail
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

targets=$(find "$build" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
pids=()
for t in $targets; do
  name=$(basename "$t")
  seeds="$root/tests/fuzz/corpus/${name%_decimal}"
  seeds="${seeds%_binary}"
  mkdir -p "$work/$name"
  args=("$work/$name")
  [ -d "$seeds" ] && args+=("$seeds")
  "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$work/$name-" "${args[@]}" >"$work/$name.log" 2>&1 &
  pids+=("$!:$name")
done
failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if wait "$pid"; then
    echo "fuzz $name: ok"
  else
    echo "fuzz $name: FAILED"; tail -n 40 "$work/$name.log"; failed=1
  fi
done
exit $failed
