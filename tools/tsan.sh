#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Tavrel Technology
#
# Builds Korvex and its threaded tests with clang's ThreadSanitizer and runs them.
# Qt's own lock code is not instrumented; Korvex tells ThreadSanitizer about its locks itself
# (KorvexPrivate::Locker), and tools/tsan.supp names what remains inside Qt.
set -eu
cd "$(dirname "$0")/.."

build=build/tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVANTEL_SANITIZE=thread -DVANTEL_BUILD_BENCHMARKS=OFF -DVANTEL_BUILD_LAUNCHER=OFF >/dev/null
cmake --build "$build" -j "${TSAN_JOBS:-4}" --target tst_converterlookup tst_threads tst_lookuporder

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(pwd)/tools/tsan.supp"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for test in tst_converterlookup tst_threads tst_lookuporder; do
    "$build/bin/$test"
done
