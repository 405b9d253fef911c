#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Tavrel Technology
#
# Builds, with clang's ThreadSanitizer, the tests in which work crosses threads and runs them:
# Korvex's converter lookup and conversions on many threads, and the promise library's
# settlement from worker threads with continuations posted back. (No Palomer test settles
# from another thread: the REST client runs on its event loop.)
#
# Qt's own lock code is not instrumented; Korvex tells ThreadSanitizer about its locks itself
# (KorvexPrivate::Locker), the promise library uses std::mutex, which ThreadSanitizer sees, and
# tools/tsan.supp names the hand-offs that remain inside Qt.
set -eu
cd "$(dirname "$0")/.."

# The suppressions name functions, which only a symbolised report shows.
command -v llvm-symbolizer >/dev/null || { echo "tsan.sh: llvm-symbolizer not found (Debian's llvm)"; exit 1; }

build=build/tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVANTEL_SANITIZE=thread -DVANTEL_BUILD_BENCHMARKS=OFF -DVANTEL_BUILD_LAUNCHER=OFF >/dev/null
cmake --build "$build" -j "${TSAN_JOBS:-4}" --target tst_converterlookup tst_threads tst_lookuporder tst_qpromise

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(pwd)/tools/tsan.supp"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for test in tst_converterlookup tst_threads tst_lookuporder tst_qpromise; do
    "$build/bin/$test"
done
