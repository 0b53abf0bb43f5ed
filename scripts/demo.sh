#!/usr/bin/env bash
# The main job: build the workbench and run it on the bundled sample model.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${PMD_JOBS:-$(nproc)}
PMD_NATIVE_ONLY=1 scripts/setup.sh
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$jobs" --target pmdlab Morv_PMD_Helper >/dev/null
bin=build/native/bin
out=out/demo
mkdir -p "$out"

step() { printf '\n== %s\n' "$*"; }

step "Write the bundled sample model"
"$bin/pmdlab" sample "$out/sample.pmd"
step "What the file holds"
"$bin/pmdlab" info "$out/sample.pmd"
