#!/usr/bin/env bash
# Installs what is needed, builds the tool and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DHSL_BENCH=OFF
if [ -x "$root/build/release/app/hslfilter" ]; then
    exec "$root/build/release/app/hslfilter"
fi
