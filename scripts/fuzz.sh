#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs every one of them for a
# bounded time on its corpus. A crash, a sanitizer report, running out of
# memory or a timeout is a finding: the script prints the reproducer and
# fails.
#   scripts/fuzz.sh [SECONDS]     seconds per harness, default 90
# Environment: PMD_JOBS (build jobs), PMD_FUZZ_PARALLEL (harnesses at once).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-90}
case "$seconds" in '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;; esac
jobs=${PMD_JOBS:-$(nproc)}
build=build/fuzz

# clang 14 and its fuzzer runtime; setup.sh installs them where they are missing.
if ! command -v clang++-14 >/dev/null ||
   [ ! -f "$(clang++-14 -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
  PMD_WITH_CLANG=1 PMD_NATIVE_ONLY=1 scripts/setup.sh
fi
cxx=$(command -v clang++-14)
cc=$(command -v clang-14)

cmake -S . -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPMD_WERROR=ON -DPMD_BUILD_FUZZ=ON -DPMD_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j"$jobs"

# Seeds from our own models, and the real model where the shared fixtures are.
seeds=$build/seeds
rm -rf "$seeds"
real=../shared/fixtures/gene/Gene_light.pmd
real_pmx=../shared/fixtures/gene/Gene_light.pmx
if [ -f "$real" ] && [ -f "$real_pmx" ]; then "$build/bin/make_seeds" "$seeds" "$real" "$real_pmx"
elif [ -f "$real" ]; then "$build/bin/make_seeds" "$seeds" "$real"
else "$build/bin/make_seeds" "$seeds"; fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:handle_abort=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

harnesses=()
for src in fuzz/*_fuzz.cpp; do harnesses+=("$(basename "$src" .cpp)"); done
kind() {
  case "$1" in
    pmd_*) echo pmd ;;
    pmx_*) echo pmx ;;
    x_*) echo x ;;
    lwo2_*) echo lwo ;;
    *) echo object ;;
  esac
}

findings=$build/findings
logs=$build/logs
rm -rf "$findings" "$logs"
mkdir -p "$findings" "$logs"

# One harness: every seed whole (the real model too, beyond the length the
# fuzzer mutates), then fuzzing on the kept corpus with the seeds beside it.
run_one() {
  local h=$1 k
  k=$(kind "$h")
  local corpus=$build/corpus/$h tmp=$build/tmp/$h
  mkdir -p "$corpus" "$tmp"
  local common=(-rss_limit_mb=2560 -timeout=25 "-artifact_prefix=$findings/$h-")
  if ! TMPDIR=$tmp "$build/bin/$h" "${common[@]}" "$seeds/$k"/* >"$logs/$h.seeds.log" 2>&1; then
    echo "a seed fails" >"$logs/$h.failed"
    return
  fi
  # Inputs stay below 128 KiB while mutating: more of them per second.
  if ! TMPDIR=$tmp "$build/bin/$h" "${common[@]}" -dict="fuzz/dict/$k.dict" -max_len=131072 \
       -max_total_time="$seconds" -print_final_stats=1 "$corpus" "$seeds/$k" >"$logs/$h.log" 2>&1; then
    echo "finding" >"$logs/$h.failed"
  fi
}

parallel=${PMD_FUZZ_PARALLEL:-$(nproc)}  # one process per harness
[ "$parallel" -ge 1 ] || parallel=1
echo "fuzzing ${#harnesses[@]} harnesses for ${seconds}s each, $parallel at a time"
running=0
for h in "${harnesses[@]}"; do
  run_one "$h" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

# Reproducer: where it is, how to run it, its bytes.
show() {
  local file=$1 h=$2 size
  size=$(stat -c %s "$file")
  echo "reproducer: $file ($size bytes)"
  echo "  run: $build/bin/$h $file"
  echo "  hexdump (first 1024 bytes):"
  head -c 1024 "$file" | od -A x -t x1z -v | sed 's/^/    /'
  if [ "$size" -le 65536 ]; then
    echo "  base64:"
    base64 -w 76 "$file" | sed 's/^/    /'
  else
    echo "  (base64 left out: the file is over 64 KiB)"
  fi
}

status=0
for h in "${harnesses[@]}"; do
  stats=$(grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$logs/$h.log" 2>/dev/null | tr '\n' ' ' || true)
  if [ ! -f "$logs/$h.failed" ]; then
    echo "$h: no finding in ${seconds}s ${stats}"
    continue
  fi
  status=1
  echo "==== $h: $(cat "$logs/$h.failed")"
  log=$logs/$h.log
  [ -f "$log" ] || log=$logs/$h.seeds.log
  grep -E 'ERROR:|==FINDING==|runtime error|SUMMARY|Running:|#[0-9]+ 0x' "$log" | head -40 || true
  shown=0
  for file in "$findings/$h"-*; do
    [ -f "$file" ] || continue
    show "$file" "$h"
    shown=1
  done
  if [ "$shown" = 0 ]; then
    # A failing seed leaves no artifact: the log names it.
    seed=$(grep -oE "Running: .*" "$log" | tail -1 | sed 's/^Running: //')
    if [ -n "$seed" ] && [ -f "$seed" ]; then show "$seed" "$h"; else tail -40 "$log"; fi
  fi
done
exit $status
