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
# Every target in tests/fuzz/ must have been built for both builds: a run
# that quietly skips one (or all) would pass without fuzzing anything.
missing=0
for src in "$root"/tests/fuzz/fuzz_*.cpp; do
  for kind in decimal binary; do
    exe="$build/$(basename "$src" .cpp)_$kind"
    [ -x "$exe" ] || { echo "fuzz target not built: $exe"; missing=1; }
  done
done
[ -n "$targets" ] || { echo "no fuzz targets in $build"; exit 1; }
[ "$missing" = 0 ] || exit 1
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
