#!/usr/bin/env bash
# Builds the programs.  The desktop front end is not written yet, so there is
# no window to start: this builds both engine libraries and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNAK_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
echo "Built the decimal and binary engines in build/release."
echo "Vornak Decimal has no desktop window yet: the front end is still to be written."
