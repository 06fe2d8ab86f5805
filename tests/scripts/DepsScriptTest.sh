#!/usr/bin/env bash
# scripts/deps.sh against a stand-in apt-get whose package lock another package manager holds for a
# while, as the system's own updates do on a fresh machine.
set -uo pipefail
deps=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# Every package missing, unless FAKE_INSTALLED.
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
[ -n "${FAKE_INSTALLED:-}" ] || exit 1
for arg; do case $arg in -*) ;; *) echo "$arg install ok installed" ;; esac; done
FAKE
cat >"$work/bin/sudo" <<'FAKE'
#!/usr/bin/env bash
exec "$@"
FAKE
# The lock is held until FAKE_LOCK_UNTIL (seconds since the epoch). Like apt, install waits for it up
# to DPkg::Lock::Timeout while update gives up at once; both then print apt's two lines, or with
# FAKE_LOCK_WORDS=frontend only the second, as apt does when its wait for dpkg's lock is up.
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_CALLS"
wait=0
for arg; do case $arg in DPkg::Lock::Timeout=*) wait=${arg#*=} ;; esac; done
left=$(( ${FAKE_LOCK_UNTIL:-0} - $(date +%s) ))
if [ "$left" -gt 0 ]; then
  if [[ " $* " == *" update "* ]] || [ "$left" -gt "$wait" ]; then
    [[ " $* " == *" update "* ]] || sleep "$wait"
    [ "${FAKE_LOCK_WORDS:-}" = frontend ] ||
      echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100
  fi
  sleep "$left"
fi
if [[ " $* " == *" install "* ]] && [ -n "${FAKE_UNKNOWN:-}" ]; then
  echo "E: Unable to locate package $FAKE_UNKNOWN" >&2
  exit 100
fi
exit 0
FAKE
chmod +x "$work/bin/"*

failures=0
fail() { echo "FAIL [$name]: $*"; failures=$((failures + 1)); }

# name | lock held for (s) | our wait (s) | an unknown package | installed | exit | in the output | not in it
# | apt's words for the lock
cases=(
  "free lock|0|600|||0|Installing: cmake|E:|"
  "lock let go during the wait|2|60|||0|Installing: cmake|E:|"
  "lock kept past the wait|60|1|||1|process 4242 (unattended-upgr)|E:|"
  "dpkg's lock kept past the wait, its holder untold|60|1|||1|another package manager still holds|failed (above)|frontend"
  "another failure keeps apt's words|0|600|cmake||1|E: Unable to locate package cmake|Could not get lock|"
  "nothing missing|60|1||yes|0||Installing|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name held lock_wait unknown installed want_rc want_text unwanted words <<<"$row"
  : >"$work/calls"
  start=$(date +%s)
  out=$(PATH="$work/bin:$PATH" FAKE_CALLS="$work/calls" FAKE_LOCK_UNTIL=$((start + held)) \
        FAKE_UNKNOWN="$unknown" FAKE_INSTALLED="$installed" FAKE_LOCK_WORDS="$words" PMK_APT_LOCK_WAIT="$lock_wait" \
        bash "$deps" 2>&1)
  rc=$?
  took=$(( $(date +%s) - start ))
  [ "$rc" -eq "$want_rc" ] || fail "exit $rc, wanted $want_rc; output:"$'\n'"$out"
  [ -z "$want_text" ] || grep -qF -- "$want_text" <<<"$out" || fail "no \"$want_text\" in:"$'\n'"$out"
  ! grep -qF -- "$unwanted" <<<"$out" || fail "\"$unwanted\" in:"$'\n'"$out"
  # The wait is bounded by ours, not by the other package manager.
  [ "$took" -le $((lock_wait + 10)) ] || fail "took $took s"
  if [ "$want_rc" -ne 0 ]; then
    # Names what is missing and gives the one command that installs it.
    grep -qE -- "^  (sudo )?apt-get install -y --no-install-recommends cmake ninja-build" <<<"$out" ||
      fail "no command to run in:"$'\n'"$out"
  fi
  if [ -n "$installed" ]; then
    [ ! -s "$work/calls" ] || fail "apt-get ran: $(cat "$work/calls")"
  elif [ "$want_rc" -eq 0 ]; then
    grep -q "install -y -qq --no-install-recommends cmake" "$work/calls" || fail "nothing installed: $(cat "$work/calls")"
  fi
done
[ "$failures" -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
