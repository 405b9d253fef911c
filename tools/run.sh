#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Tavrel Technology
#
# Installs what is missing, builds the launcher with the stand-in core and
# bundles (no tests, no benchmarks) and starts it. The window goes to the
# user's display; without one Qt renders offscreen. Arguments are passed on to the program.
# The program is started from the caller's directory, where it looks for
# qtlogfilter.conf.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/tools/install-deps.sh"

cmake -S "$root" -B "$root/build/run" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTEL_BUILD_TESTS=OFF -DVANTEL_BUILD_BENCHMARKS=OFF
cmake --build "$root/build/run" -j "$(nproc)" --target VantelRadir

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display found, rendering offscreen (stop with Ctrl+C)" >&2
    export QT_QPA_PLATFORM=offscreen
fi

# Qt wants a private runtime directory; root sessions often have none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 0700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
fi

exec "$root/build/run/bin/VantelRadir" "$@"
