#!/usr/bin/env bash
# Installs what is missing, builds the desktop programs (Release) and starts
# Vornak Decimal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNAK_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target vornak-decimal vornak-binary
exec build/release/vornak-decimal "$@"
