#!/usr/bin/env bash
# Checks that every generated file agrees with its generator, then
# builds everything in release form and with AddressSanitizer and
# UndefinedBehaviorSanitizer, both with warnings as errors,
# runs every test of both builds (one process per test, then each binary whole)
# and the offscreen UI tests, then runs each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh test
jobs=$(nproc)

# Every generated file must be what its generator writes from the inputs in
# the repository; this fails naming the files that differ.
bash tools/regenerate.sh --check

# Both the test build and the release build must compile without a warning:
# the optimiser of the release build finds some that the test build does not.
cmake -S . -B build/release-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNAK_WERROR=ON >/dev/null
cmake --build build/release-check -j "$jobs"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORNAK_SANITIZE=ON -DVORNAK_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
# The cross-build expectations come from the state tools of this build.
bash tools/regenerate.sh --check --built-only build/test
# The UI tests run the application on Qt's offscreen platform: no display.
QT_QPA_PLATFORM=offscreen ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 300
# Each test binary whole in one process as well: a test that leans on state
# another test left behind fails here, not only in a developer's run.
# (The sanitizers' settings are built into the test binaries.)
for build in decimal binary; do
  build/test/vornak_tests_$build --gtest_brief=1
done

# The fuzz build is where clang sees the engine, the shell's portable part
# and the test host: its warnings fail the run too.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNAK_FUZZ=ON -DVORNAK_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j "$jobs"
bash tools/run-fuzzers.sh build/fuzz "${FUZZ_SECONDS:-20}"
