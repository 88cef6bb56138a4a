#!/usr/bin/env bash
# Installs what is missing, builds under ASan + UBSan, runs every C++ test, the fuzzers briefly,
# then the browser tests against the real executable.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

jobs=$(nproc)
# Relative paths in the compiler cache's keys, so a fresh clone reuses earlier compilations.
export CCACHE_BASEDIR=$PWD
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== C++ build (sanitize)"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"

echo "== C++ tests"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --timeout 300

if compgen -G "tests/fuzz/*.cpp" >/dev/null; then
  echo "== fuzzers"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs" --target fuzzers
  scripts/run-fuzzers.sh build/fuzz "${VELMORA_FUZZ_SECONDS:-20}"
fi

if compgen -G "tests/e2e/*.test.mjs" >/dev/null; then
  echo "== browser tests"
  node --test --test-concurrency=1 tests/e2e/
fi
