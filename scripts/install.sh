#!/usr/bin/env bash
# Builds Vyx.vst3 (dependencies included) and installs it into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD"
# build/release is shared with scripts/test.sh, which turns the tests on: every option this
# build relies on is given here, so a cached value of an earlier run never decides it.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYX_SANITIZE= \
    -DVYX_BUILD_TESTS=OFF -DVYX_BUILD_BENCHMARKS=OFF -DVYX_BUILD_FUZZERS=OFF
cmake --build build/release --target Vyx_VST3 -j "$(nproc)"

bundle=build/release/plugin/Vyx_artefacts/Release/VST3/Vyx.vst3
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vyx.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Vyx.vst3"
