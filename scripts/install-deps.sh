#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing. Without
# apt-get (not Debian or a derivative) it names the packages to install by hand and fails.
set -euo pipefail

packages=(cmake make g++ clang clang-tidy libclang-rt-14-dev llvm googletest libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev libcereal-dev nlohmann-json3-dev qt6-base-dev help2man fp-compiler)

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: no apt-get here; install by hand (Debian names): ${packages[*]}" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
