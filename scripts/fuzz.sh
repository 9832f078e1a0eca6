#!/usr/bin/env bash
# Fuzzes the plug-in state: builds the libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it for a bounded time. Not part of CI.
#   scripts/fuzz.sh [seconds]    (default 300)
# The corpus grows in build/fuzz/run/corpus; inputs that fail land in build/fuzz/run/findings.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-300}"
jobs="${JOBS:-$(nproc)}"

scripts/install-deps.sh --fuzz

export CCACHE_BASEDIR="$PWD"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" \
    -DVYX_SANITIZE=address,undefined -DVYX_BUILD_FUZZERS=ON -DVYX_BUILD_TESTS=OFF -DVYX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/fuzz --target vyx_state_fuzzer -j "$jobs"

run=build/fuzz/run
mkdir -p "$run/corpus" "$run/findings"
# The processor creates its preset folders under HOME: never the user's own.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

export ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
HOME="$home" VYX_FUZZ_SEEDS="$run/corpus" xvfb-run -a build/fuzz/tests/fuzz/vyx_state_fuzzer \
    -max_total_time="$seconds" -dict=tests/fuzz/state.dict -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$run/findings/" -print_final_stats=1 "$run/corpus"
