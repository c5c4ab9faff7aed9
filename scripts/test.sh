#!/usr/bin/env bash
# Installs what is needed, builds the optimised and the sanitizer builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export CTEST_OUTPUT_ON_FAILURE=1
jobs=$(nproc)

"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DHSL_WERROR=ON
ctest --test-dir "$root/build/release" -j "$jobs"

# A short run of the bitmap reader's fuzzer; its own log stays in the build folder.
# Its exit code decides, and any finding left behind fails the run as well.
if bash "$root/scripts/fuzz.sh" 60 >"$root/build/fuzz.log" 2>&1 \
    && [ -z "$(ls -A "$root/build/fuzz/findings")" ]; then
    echo "fuzz: $(grep -E '^Done ' "$root/build/fuzz.log" | tail -n 1 || true)"
else
    tail -n 40 "$root/build/fuzz.log"
    echo "fuzz: failed, see build/fuzz.log and build/fuzz/findings/" >&2
    exit 1
fi

# Sanitizers: the long exhaustive sweeps are left to the optimised build.
"$root/scripts/build.sh" "$root/build/sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHSL_WERROR=ON \
    -DHSL_SANITIZE=ON -DHSL_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$root/build/sanitize" -j "$jobs" -LE exhaustive
