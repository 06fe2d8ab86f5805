#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang lld libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev
  fonts-ipafont fonts-ipafont-gothic fonts-ipafont-mincho
  libvorbis-dev zlib1g-dev libpng-dev libpixman-1-dev liblua5.4-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  xvfb xauth xdotool libx11-dev libxfixes-dev zenity xfonts-base
  openbox
)

# One query for every package: each dpkg-query start costs tens of milliseconds.
# Unknown names only print to stderr; they stay missing.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "error: missing packages and neither root nor sudo: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
