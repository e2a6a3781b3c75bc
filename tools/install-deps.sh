#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that are missing for the given
# purpose ("test" or "run").  Safe to call again: it installs nothing present.
set -euo pipefail

purpose=${1:-test}
packages=(cmake ninja-build g++ libintelrdfpmath-dev python3)
# The desktop programs: Qt 6 Widgets, Network and Multimedia (the offscreen
# platform the UI tests use comes with them).
qt_packages=(qt6-base-dev qt6-multimedia-dev libgl-dev)
# The generators of tools/regenerate.sh, which CI runs: Debian's python3 with
# these modules.
generator_packages=(python3-mpmath python3-numpy python3-sympy)
case "$purpose" in
  test) packages+=(libmpfr-dev libgtest-dev clang libclang-rt-14-dev desktop-file-utils "${qt_packages[@]}"
                   "${generator_packages[@]}") ;;
  bench) packages+=(libmpfr-dev libbenchmark-dev xvfb "${qt_packages[@]}") ;;
  run) packages+=(libmpfr-dev "${qt_packages[@]}") ;;
  *) echo "usage: $0 test|run|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
