#!/usr/bin/env bash
# Makes a Debian 12 machine ready to build and test: the i386 architecture,
# the mingw-w64 i686 cross toolchain, Wine (with its 32-bit part and its
# fonts: the caption buttons of windows are Marlett glyphs), Xvfb,
# ImageMagick, CMake, Ninja, GoogleTest, clang with libFuzzer, the locale
# sources and iproute2 (tests in a Japanese locale and in a network namespace
# of their own). Quiet when all is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ make
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  googletest libgtest-dev
  libsqlite3-dev
  wine wine32:i386 fonts-wine
  xvfb xauth x11-utils imagemagick
  clang libclang-rt-dev
  locales iproute2 python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
echo "setup: done"
