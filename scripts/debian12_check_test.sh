#!/usr/bin/env bash
# debian12_check.sh with stand-ins for debootstrap and chroot, in a folder whose name holds a
# space and a newline: while the command runs inside, its mounts are seen there and not in the
# host's view; killed outright (SIGKILL), or stopped (SIGTERM) with a command that ignores the
# signal, it leaves no mount and no process behind, and the stop reaches the command first.
# A --dir that is a link is refused, and so is a machine where unshare is.
#   bash scripts/debian12_check_test.sh   (as root; skipped, 77, elsewhere or without unshare)
set -euo pipefail
script=$(cd "$(dirname "$0")" && pwd)/debian12_check.sh
[ "$(id -u)" -eq 0 ] || { echo "debian12_check_test: skipped: needs root"; exit 77; }
if ! unshare --mount --propagation private --pid --fork --kill-child true 2>/dev/null; then
  echo "debian12_check_test: skipped: unshare is not allowed here"
  exit 77
fi

work=$(mktemp -d)
# The mount points at or under $1 in the host's view (findmnt --raw escapes as \xHH).
mounts_under() {
  local raw target
  while IFS= read -r raw; do
    printf -v target '%b' "$raw"
    if [[ "$target" == "$1" || "$target" == "$1"/* ]]; then printf '%s\n' "$raw"; fi
  done < <(findmnt --raw --noheadings --output TARGET "${@:2}")
}
cleanup() {
  # A check that failed may have left its command running and the host's /dev mounted here:
  # end the one, and never delete through the other.
  local raw target pid
  for pid in "$work"/marks-*/pid; do
    [ ! -s "$pid" ] || kill -KILL "$(cat "$pid")" 2>/dev/null || true
  done
  while IFS= read -r raw; do
    printf -v target '%b' "$raw"
    umount -l "$target" || true
  done < <(mounts_under "$work" | sort -r)
  [ -z "$(mounts_under "$work")" ] && rm -rf --one-file-system "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL [$1]: $2"; failures=$((failures + 1)); }

mkdir -p "$work/bin" "$work/repo"
cat >"$work/bin/debootstrap" <<'FAKE'
#!/bin/bash
target=${!#}
mkdir -p "$target"/{root,etc,usr/local/share/ca-certificates,var/cache/apt/archives}
FAKE
cat >"$work/bin/chroot" <<'FAKE'
#!/bin/bash
case "$2" in
  dpkg-query) echo "ii base-files 100" ;;
  env)  # the README command: says where it runs, notes a stop signal and goes on
    [ -n "${FAKE_MARKS:-}" ] || exit 0
    trap 'echo TERM >>"$FAKE_MARKS/signals"' TERM
    read -r pid _ </proc/self/stat  # this shell in the host's view (its /proc)
    echo "$pid" >"$FAKE_MARKS/pid.new"
    mv "$FAKE_MARKS/pid.new" "$FAKE_MARKS/pid"
    while :; do sleep 0.1; done ;;
esac
FAKE
chmod +x "$work/bin/debootstrap" "$work/bin/chroot"
git -C "$work/repo" init -q
echo checkout >"$work/repo/README.md"
git -C "$work/repo" add README.md
git -C "$work/repo" -c user.name=test -c user.email=test@localhost commit -qm files

# Waits up to $2 tenths of a second for the command $1 to succeed.
wait_for() {
  local tenths
  for ((tenths = 0; tenths < $2; tenths++)); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

for case_signal in KILL TERM; do
  name="SIG$case_signal"
  marks=$work/marks-$case_signal
  dir="$work/system $case_signal"$'\n'"x"
  mkdir -p "$marks"
  FAKE_MARKS=$marks PATH=$work/bin:$PATH bash "$script" --dir "$dir" --source "$work/repo" play \
    >"$work/log-$case_signal" 2>&1 &
  check_pid=$!
  if ! wait_for '[ -s "$marks/pid" ]' 600; then
    fail "$name" "the command never ran inside: $(cat "$work/log-$case_signal")"
    kill -KILL "$check_pid" 2>/dev/null || true
    continue
  fi
  inside=$(cat "$marks/pid")
  [ -n "$(mounts_under "$dir/dev" --task "$inside")" ] || fail "$name" "no /dev mounted where the command runs"
  [ -z "$(mounts_under "$dir")" ] || fail "$name" "mounts in the host's view while it runs: $(mounts_under "$dir")"

  kill "-$case_signal" "$check_pid"
  if ! wait_for '! kill -0 "$check_pid" 2>/dev/null' 300; then
    fail "$name" "the check still runs 30 s after the signal"
    kill -KILL "$check_pid"
  fi
  set +e
  { wait "$check_pid"; } 2>/dev/null
  status=$?
  set -e
  case $case_signal in
    KILL) expected=137 ;;
    TERM) expected=143 ;;
  esac
  [ "$status" -eq "$expected" ] || fail "$name" "status $status, not $expected: $(cat "$work/log-$case_signal")"
  wait_for '! kill -0 "$inside" 2>/dev/null' 300 || fail "$name" "the command inside still runs"
  left=$(grep -lzx "FAKE_MARKS=$marks" /proc/[0-9]*/environ 2>/dev/null || true)
  [ -z "$left" ] || fail "$name" "processes left behind: $left"
  [ -z "$(mounts_under "$dir")" ] || fail "$name" "mounts left in the host's view: $(mounts_under "$dir")"
  if [ "$case_signal" = TERM ]; then
    grep -qx TERM "$marks/signals" 2>/dev/null || fail "$name" "the command inside never got the signal"
    [ ! -e "$dir" ] || fail "$name" "the system was not removed"
  fi
  echo "ok [$name]: status $status, no mount and no process left"
done

mkdir "$work/empty"
ln -s empty "$work/link"
set +e
message=$(PATH=$work/bin:$PATH timeout 60 bash "$script" --dir "$work/link/" --source "$work/repo" play 2>&1)
status=$?
set -e
[ "$status" -eq 2 ] || fail "link" "status $status: $message"
[[ "$message" == *"is a symbolic link"* ]] || fail "link" "message: $message"
[ -z "$(ls -A "$work/empty")" ] || fail "link" "the folder it leads to was written to"
echo "ok [--dir a link]: $message"
# Where namespaces are refused, it says so and makes nothing.
printf '#!/bin/sh\necho "unshare: unshare failed: Operation not permitted" >&2\nexit 1\n' >"$work/bin/unshare"
chmod +x "$work/bin/unshare"
set +e
message=$(PATH=$work/bin:$PATH timeout 60 bash "$script" --dir "$work/refused" --source "$work/repo" play 2>&1)
status=$?
set -e
[ "$status" -eq 1 ] || fail "no unshare" "status $status: $message"
[[ "$message" == *"namespaces are not allowed here (unshare: unshare failed: Operation not permitted)"* ]] ||
  fail "no unshare" "message: $message"
[ ! -e "$work/refused" ] || fail "no unshare" "the folder was made"
echo "ok [unshare refused]: $message"
[ "$failures" -eq 0 ]
