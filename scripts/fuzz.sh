#!/usr/bin/env bash
# Builds the bitmap reader's fuzzer with clang into build/fuzz and runs it for $1 seconds (default 60),
# seeded with the conformance suite copied into a temporary folder.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
    -DHSL_FUZZ=ON -DHSL_SANITIZE=ON -DHSL_GUI=OFF -DHSL_BENCH=OFF >/dev/null
cmake --build "$build" --target bmp_fuzz
testdata=$(sed -n 's/^HSL_TESTDATA_DIR:PATH=//p' "$build/CMakeCache.txt")
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$testdata"/bmpsuite/{g,q,b,x}/*.bmp "$corpus/"
rm -rf "$build/findings"
mkdir -p "$build/findings"
"$build/fuzz/bmp_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/findings/" "$corpus"
