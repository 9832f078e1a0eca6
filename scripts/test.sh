#!/usr/bin/env bash
# Builds and runs every test: the Release build (with the benchmarks built too), the same
# tests under AddressSanitizer + UndefinedBehaviorSanitizer, and under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests
# The DAW check runs the plug-in inside Ardour; it skips itself where Ardour cannot be installed.
scripts/install-ardour.sh

export CCACHE_BASEDIR="$PWD"
jobs="$(nproc)"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
started=$SECONDS

configure() { # folder, extra cmake arguments...
    local folder=$1; shift
    cmake -S . -B "$folder" -G Ninja "$@" >/dev/null
}

# scripts/install.sh configures build/release too, with the tests off: every option a build
# relies on is given here, so a cached value of an earlier run never decides it.
# The Release build also compiles every product source for Windows (syntax only, MinGW-w64).
configure build/release -DCMAKE_BUILD_TYPE=Release -DVYX_SANITIZE= \
    -DVYX_BUILD_TESTS=ON -DVYX_BUILD_BENCHMARKS=ON -DVYX_BUILD_FUZZERS=OFF -DVYX_WINDOWS_SYNTAX_CHECK=ON
cmake --build build/release -j "$jobs"

# Sanitizer builds cover the test targets only.
sanitized_flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"
                 -DVYX_BUILD_TESTS=ON -DVYX_BUILD_BENCHMARKS=OFF -DVYX_BUILD_FUZZERS=OFF -DVYX_WINDOWS_SYNTAX_CHECK=OFF)
configure build/asan "${sanitized_flags[@]}" -DVYX_SANITIZE=address,undefined
cmake --build build/asan --target vyx_tests -j "$jobs"
configure build/tsan "${sanitized_flags[@]}" -DVYX_SANITIZE=thread
cmake --build build/tsan --target vyx_tests -j "$jobs"
echo "Builds took $((SECONDS - started)) s"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

passed=0; failed=0
failures=()
run_suite() { # name, folder
    local log; log=$(mktemp)
    echo "== $1 tests"
    # --no-tests=error: a build without tests is a failure, never an empty success.
    if ! xvfb-run -a ctest --test-dir "$2" -j "$jobs" --no-tests=error --output-on-failure --timeout 600 2>&1 | tee "$log"; then
        failures+=("$1: ctest failed")
    fi
    # ctest closes with "N% tests passed, F tests failed out of T"; without that line the
    # suite did not run as a whole, whatever the exit status said.
    local line
    line=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$log" | tail -1 || true)
    if [ -z "$line" ]; then
        echo "FAIL: the $1 suite printed no closing summary (\"... tests passed, ... tests failed out of ...\") in $2"
        failures+=("$1: no closing summary")
    else
        local total bad
        total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
        bad=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")
        passed=$((passed + total - bad)); failed=$((failed + bad))
        if [ "$total" -eq 0 ]; then failures+=("$1: no tests ran"); fi
        if [ "$bad" -ne 0 ]; then failures+=("$1: $bad failed"); fi
    fi
    rm -f "$log"
}
run_suite "Release" build/release
run_suite "AddressSanitizer+UBSan" build/asan
run_suite "ThreadSanitizer" build/tsan

echo "All suites took $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
if [ "${#failures[@]}" -gt 0 ]; then
    printf 'FAIL: %s\n' "${failures[@]}"
    exit 1
fi
