#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Tavrel Technology
#
# Installs what is missing, builds everything and runs the whole test suite twice:
# once in a normal build, once under AddressSanitizer and UndefinedBehaviorSanitizer.
# The libraries and the launcher are also built once with CMake's default generator.
set -eu
cd "$(dirname "$0")/.."

./tools/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 300

# CMake's default generator (Makefiles here), as a new user builds: the libraries, the launcher
# and its bundles; tests and benchmarks are built above.
cmake -S . -B build/default -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTEL_BUILD_TESTS=OFF -DVANTEL_BUILD_BENCHMARKS=OFF
cmake --build build/default -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$(pwd)/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVANTEL_SANITIZE="address;undefined" -DVANTEL_BUILD_BENCHMARKS=OFF
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --timeout 600

# The threaded tests once more under ThreadSanitizer (a few minutes).
TSAN_JOBS="$jobs" ./tools/tsan.sh

if [ -x tools/fuzz.sh ]; then
    ./tools/fuzz.sh
fi
