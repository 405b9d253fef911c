#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Tavrel Technology
#
# Builds the libFuzzer target with clang, ASan and UBSan, and runs it from the seed corpus in
# fuzz/corpus on all cores, in fork mode. Fails on any crash, leak, sanitizer report, time-out
# or runaway allocation, and prints the executions made.
#
#   FUZZ_SECONDS  wall-clock limit (default 75; 0 for none when FUZZ_RUNS is given)
#   FUZZ_RUNS     stop after this many executions, e.g. FUZZ_RUNS=10000000 FUZZ_SECONDS=0
#   FUZZ_JOBS     worker processes (default: all cores)
set -eu
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-75}"
runs="${FUZZ_RUNS:--1}"
jobs="${FUZZ_JOBS:-$(nproc)}"
build=build/fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTEL_BUILD_FUZZERS=ON -DVANTEL_BUILD_TESTS=OFF -DVANTEL_BUILD_BENCHMARKS=OFF \
    -DVANTEL_BUILD_LAUNCHER=OFF -DVANTEL_SANITIZE="address;undefined"
cmake --build "$build" --target korvex_fuzz -j "$(nproc)"

# libFuzzer writes what it finds into the first corpus folder: keep the repository's seeds clean.
work="$build/corpus"
rm -rf "$work"
mkdir -p "$work"
cp fuzz/corpus/* "$work"/

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
log="$build/fuzz.log"
# The fuzzer's own exit code, which a pipe into tee would hide.
{
    "$build/bin/korvex_fuzz" -fork="$jobs" -max_total_time="$seconds" -runs="$runs" \
        -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
        -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=8192 -timeout=10 -print_funcs=0 \
        -artifact_prefix="$build/" "$work" 2>&1
    echo $? >"$build/fuzz.status"
} | tee "$log"
status=$(cat "$build/fuzz.status")

# The last progress line of fork mode: "#<executions>: cov: ... time: <seconds>s ...".
summary=$(grep -E '^#[0-9]+: ' "$log" | tail -n 1 || true)
if [ -n "$summary" ]; then
    executions=$(echo "$summary" | sed -E 's/^#([0-9]+):.*/\1/')
    elapsed=$(echo "$summary" | sed -nE 's/.* time: ([0-9]+)s.*/\1/p')
    echo "fuzz: $executions executions in ${elapsed:-?} s on $jobs workers ($((executions / ${elapsed:-1})) exec/s)"
fi
if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|==[0-9]+==ERROR' "$log"; then
    echo "fuzz: sanitizer or libFuzzer error, see $log" >&2
    exit 1
fi
exit "$status"
