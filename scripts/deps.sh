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
install=("${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}")

# On a fresh machine the system's own updates hold the package lock for minutes at first start:
# apt waits for it this long instead of failing at once.
lock_wait=${PMK_APT_LOCK_WAIT:-600}

# What apt says when another package manager holds its lock: the lists' lock, or dpkg's when apt's
# own wait for it is up (then it may say no more than that).
lock_words='Could not get lock|Unable to acquire the dpkg frontend lock'

# Runs apt-get; its messages stay on the screen, its errors are kept to be told in our words.
apt_get() {
  local errors deadline=$((SECONDS + lock_wait))
  while :; do
    if errors=$({ "${sudo[@]}" apt-get -o "DPkg::Lock::Timeout=$lock_wait" "$@" 2>&1 1>&3 3>&-; } 3>&1); then
      [ -z "$errors" ] || printf '%s\n' "$errors" >&2
      return 0
    fi
    # The package lists' lock is not waited for by apt itself: it is asked again until the time is up.
    grep -qE "$lock_words" <<<"$errors" && [ "$SECONDS" -lt "$deadline" ] || break
    sleep 1
  done
  local after
  if grep -qE "$lock_words" <<<"$errors"; then
    # apt names the holder as "held by process 123 (name)".
    local holder
    holder=$(sed -n 's/.*held by \(process [0-9]* ([^)]*)\).*/\1/p' <<<"$errors" | head -n 1)
    echo "error: ${holder:-another package manager} still holds the package lock after a ${lock_wait} s wait;" \
      "on a fresh machine that is usually the system's own updates." >&2
    after="When it has finished"
  else
    printf '%s\n' "$errors" >&2
    echo "error: apt-get $1 failed (above)." >&2
    after="Once that is fixed"
  fi
  echo "The build needs these packages: ${missing[*]}" >&2
  echo "$after, install them with:" >&2
  echo "  ${install[*]}" >&2
  exit 1
}

export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
