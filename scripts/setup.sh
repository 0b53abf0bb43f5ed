#!/usr/bin/env bash
# Installs what the builds need on a Debian machine; skips what is there.
set -euo pipefail

need=()
have() { dpkg -s "$1" >/dev/null 2>&1; }
# libstb-dev: pmdlab render writes PNG through stb_image_write (header-only,
# so the Windows leg compiles it too).
for pkg in cmake g++ make googletest libgtest-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev libstb-dev; do
  have "$pkg" || need+=("$pkg")
done
# The native tests check our object files against assimp and its sample files;
# the demo (PMD_FOR_DEMO=1) does without.
if [ "${PMD_FOR_DEMO:-0}" != 1 ] && [ "${PMD_NO_ASSIMP:-0}" != 1 ]; then
  for pkg in assimp-utils assimp-testmodels; do
    have "$pkg" || need+=("$pkg")
  done
fi
# The native tests read our PMD exports with mmd-parser (npm), a viewer's
# reader; PMD_NO_MMD_PARSER=1 does without it, as the demo does.
mmd_parser=0
if [ "${PMD_FOR_DEMO:-0}" != 1 ] && [ "${PMD_NO_MMD_PARSER:-0}" != 1 ]; then
  mmd_parser=1
  { command -v node >/dev/null && command -v npm >/dev/null; } || need+=(nodejs npm)
fi
if [ "${PMD_NATIVE_ONLY:-0}" != 1 ]; then
  # Both Windows legs: the 32-bit one under wine (wine32), the 64-bit one
  # under wine64.
  for pkg in g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64; do
    have "$pkg" || need+=("$pkg")
  done
  if ! have wine32:i386; then
    dpkg --print-foreign-architectures | grep -qx i386 || { sudo_cmd=""; [ "$(id -u)" = 0 ] || sudo_cmd=sudo; $sudo_cmd dpkg --add-architecture i386; }
    need+=("wine32:i386")
  fi
fi
if [ "${PMD_WITH_CLANG:-0}" = 1 ]; then
  for pkg in clang-14 libclang-rt-14-dev; do have "$pkg" || need+=("$pkg"); done
fi

if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" = 0 ] || sudo_cmd=sudo
  echo "Installing: ${need[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${need[@]}" >/dev/null
fi

# Into the git-ignored build/npm of this tree, where the tests look for it.
if [ "$mmd_parser" = 1 ]; then
  npm_dir="$(cd "$(dirname "$0")/.." && pwd)/build/npm"
  mmd_version=1.0.4
  installed=$(MMD_DIR="$npm_dir" node -p "require(process.env.MMD_DIR + '/node_modules/mmd-parser/package.json').version" 2>/dev/null || true)
  if [ "$installed" != "$mmd_version" ]; then
    echo "Installing: mmd-parser@$mmd_version (npm) into $npm_dir"
    mkdir -p "$npm_dir"
    npm install --no-audit --no-fund --save-exact --loglevel=error --prefix "$npm_dir" "mmd-parser@$mmd_version" >/dev/null || {
      echo "npm could not install mmd-parser@$mmd_version; where it cannot be had, set PMD_NO_MMD_PARSER=1 to skip the tests that use it" >&2
      exit 1
    }
  fi
  # babylon-mmd's PMX reader (Babylon.js's MMD loader) reads what mmd-parser
  # cannot (UTF-8, 2.1). Only its parser is used, so not its Babylon.js peer.
  babylon_version=1.3.0
  installed=$(MMD_DIR="$npm_dir" node -p "require(process.env.MMD_DIR + '/node_modules/babylon-mmd/package.json').version" 2>/dev/null || true)
  if [ "$installed" != "$babylon_version" ]; then
    echo "Installing: babylon-mmd@$babylon_version (npm) into $npm_dir"
    mkdir -p "$npm_dir"
    npm install --no-audit --no-fund --save-exact --legacy-peer-deps --loglevel=error --prefix "$npm_dir" "mmd-parser@$mmd_version" "babylon-mmd@$babylon_version" >/dev/null || {
      echo "npm could not install babylon-mmd@$babylon_version; where it cannot be had, set PMD_NO_MMD_PARSER=1 to skip the tests that use it" >&2
      exit 1
    }
  fi
fi
