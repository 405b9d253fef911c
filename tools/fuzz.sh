#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Tavrel Technology
#
# Builds the libFuzzer target with clang, ASan and UBSan, and runs it for a bounded time
# (FUZZ_SECONDS, default 60) from the seed corpus in fuzz/corpus. Fails on any crash,
# leak, sanitizer report or runaway allocation.
set -eu
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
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
"$build/bin/korvex_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -max_len=8192 -timeout=10 -print_final_stats=1 -artifact_prefix="$build/" "$work"
