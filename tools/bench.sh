#!/usr/bin/env bash
# Builds the benchmarks in a Release configuration of their own (build/bench),
# runs them on both builds and prints the figures against their targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNAK_TESTS=OFF >/dev/null
cmake --build build/bench -j 6 --target vornak_bench_decimal vornak_bench_binary \
  vornak-decimal vornak-binary vornak_bare_widget
for build in decimal binary; do
  echo "== Vornak ${build^}"
  build/bench/vornak_bench_$build --benchmark_out=build/bench/$build.json \
    --benchmark_out_format=json "$@"
done
/usr/bin/python3 tools/bench_linalg_python.py build/bench/python.json
python3 tools/bench_startup.py build/bench build/bench/startup.json
python3 tools/bench_summary.py build/bench/decimal.json build/bench/binary.json build/bench/python.json \
  build/bench/startup.json
# The counter loop beside the same loop in Python's decimal module.
python3 tools/bench_isg_python.py build/bench/decimal.json build/bench/binary.json
