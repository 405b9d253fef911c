#!/bin/sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Tavrel Technology
#
# Installs everything the build, the tests, the benchmarks and the launcher need (Debian 12, as root).
set -eu

packages="cmake g++ make ninja-build pkg-config \
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-webengine-dev \
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml-workerscript \
  libgl1-mesa-dri xvfb xauth \
  clang libclang-rt-14-dev llvm libbenchmark-dev nlohmann-json3-dev \
  nginx-light python3-httpbin"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
