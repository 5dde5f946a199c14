#!/usr/bin/env bash
# Tries a README command (play or test) as a newcomer would: on a fresh Debian 12 minbase made
# by debootstrap in a folder, with a copy of this checkout's committed files. Run as root:
#   scripts/debian12_check.sh [--dir DIR] [--keep] [--source CHECKOUT] [--ca-cert FILE]... play|test
# "install FILE.deb" instead tries the release's package there: apt install ./FILE.deb, then
# the installed vkr-intro's --version and a headless run.
# --dir: where the fresh system goes (absent or empty; default: a new folder under /var/tmp).
# --keep: leave the system there afterwards. --source: another checkout to copy (its HEAD).
# --ca-cert: an extra CA certificate the machine's network needs, for apt and npm inside
# (repeatable; also taken from DEBIAN12_CA_CERTS, colon-separated). FUZZ_SECONDS and
# CMAKE_BUILD_PARALLEL_LEVEL are passed on.
# Prints what the command installed (download and installed size) and how long it took.
set -euo pipefail

usage() {
  echo "usage: $0 [--dir DIR] [--keep] [--source CHECKOUT] [--ca-cert FILE]... play|test|install FILE.deb" >&2
  exit 2
}

source_dir=$(cd "$(dirname "$0")/.." && pwd)
source_script=$(cd "$(dirname "$0")" && pwd -P)/$(basename "$0")
arguments=("$@")
# How long the processes inside get after a stop signal before they are killed.
STOP_GRACE_SECONDS=10
root_dir=
keep=0
ca_certs=()
if [ -n "${DEBIAN12_CA_CERTS:-}" ]; then
  IFS=: read -r -a ca_certs <<<"$DEBIAN12_CA_CERTS"
fi
command=
deb_file=
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) [ $# -ge 2 ] || usage; root_dir=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --source) [ $# -ge 2 ] || usage; source_dir=$(cd "$2" && pwd); shift 2 ;;
    --ca-cert) [ $# -ge 2 ] || usage; ca_certs+=("$2"); shift 2 ;;
    play|test) [ -z "$command" ] || usage; command=$1; shift ;;
    install) [ -z "$command" ] && [ $# -ge 2 ] || usage; command=install; deb_file=$2; shift 2 ;;
    *) usage ;;
  esac
done
[ -n "$command" ] || usage
if [ "$command" = install ]; then
  [ -f "$deb_file" ] || { echo "debian12_check: no package file $deb_file" >&2; exit 2; }
  deb_file=$(cd "$(dirname "$deb_file")" && pwd)/$(basename "$deb_file")
fi
[ "$(id -u)" -eq 0 ] || { echo "debian12_check: needs root (debootstrap, mount, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "debian12_check: needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }
for cert in "${ca_certs[@]}"; do
  [ -f "$cert" ] || { echo "debian12_check: no CA certificate file $cert" >&2; exit 2; }
done

# The mounts and the chroot run in mount and PID namespaces of their own: however the check
# ends (a signal, SIGKILL, the OOM killer), no mount and no process outlives it in the host's
# view, and nothing can delete the host's /dev through a mount left in the folder.
namespaces=(unshare --mount --propagation private --pid --fork --kill-child)
# The mount points at and under a folder as this mount namespace sees them (findmnt --raw
# writes a space, a newline or a backslash in a path as \xHH).
mounts_under() {
  local raw target
  while IFS= read -r raw; do
    printf -v target '%b' "$raw"
    if [[ "$target" == "$1" || "$target" == "$1"/* ]]; then printf '%s\n' "$raw"; fi
  done < <(findmnt --raw --noheadings --output TARGET)
}

if [ -z "${DEBIAN12_CHECK_INSIDE:-}" ]; then
  if ! refusal=$("${namespaces[@]}" true 2>&1); then
    echo "debian12_check: private mount and PID namespaces are not allowed here (${refusal%%$'\n'*});" \
      "without them a stopped check could leave mounts behind, so it does not run" >&2
    exit 1
  fi
  if [ -z "$root_dir" ]; then
    root_dir=$(mktemp -d /var/tmp/debian12-check.XXXXXX)
  else
    while [[ "$root_dir" == */ && "$root_dir" != / ]]; do root_dir=${root_dir%/}; done
    if [ -L "$root_dir" ]; then
      echo "debian12_check: $root_dir is a symbolic link; give the folder it leads to" >&2
      exit 2
    elif [ -e "$root_dir" ] && [ ! -d "$root_dir" ]; then
      echo "debian12_check: $root_dir is not a folder" >&2
      exit 2
    elif [ -e "$root_dir" ] && [ -n "$(ls -A "$root_dir")" ]; then
      echo "debian12_check: $root_dir is not empty" >&2
      exit 2
    fi
    mkdir -p "$root_dir"
  fi
  chmod 755 "$root_dir"  # the system's own users (apt's _apt) must reach its /
  # Every link on the way resolved: the mounts and the removal name the real folder.
  root_dir=$(cd "$root_dir" && pwd -P)

  cleanup() {
    if [ "$keep" -ne 0 ]; then
      echo "debian12_check: the system stays in $root_dir"
      return
    fi
    local left
    left=$(mounts_under "$root_dir")
    if [ -n "$left" ]; then  # never delete through a mount
      echo "debian12_check: $root_dir is left as it is: mounted inside it: ${left//$'\n'/ }" >&2
    else
      rm -rf --one-file-system "$root_dir"
    fi
  }
  trap cleanup EXIT

  # A stop signal goes to the namespaces' first process, which passes it on to every process
  # inside and gives them STOP_GRACE_SECONDS before it kills them; should that not end it, the
  # namespaces are killed a few seconds later.
  stop_status=0
  inside_pid=
  stop() {  # stop SIGNAL STATUS
    [ "$stop_status" -eq 0 ] || return 0
    stop_status=$2
    stop_deadline=$((SECONDS + STOP_GRACE_SECONDS + 5))
    [ -n "$inside_pid" ] || return 0
    local first=
    read -r first _ <"/proc/$inside_pid/task/$inside_pid/children" 2>/dev/null || true
    if [ -n "$first" ]; then
      kill -s "$1" "$first" 2>/dev/null || true
    else  # nothing runs inside yet
      kill -KILL "$inside_pid" 2>/dev/null || true
    fi
  }
  trap 'stop INT 130' INT
  trap 'stop TERM 143' TERM
  trap 'stop HUP 129' HUP
  # --pdeathsig: the namespaces end with this script, even when it is killed outright.
  DEBIAN12_CHECK_INSIDE=$root_dir setpriv --pdeathsig KILL "${namespaces[@]}" \
    bash "$source_script" "${arguments[@]}" &
  inside_pid=$!
  [ "$stop_status" -eq 0 ] || kill -KILL "$inside_pid"  # stopped before it began
  status=0
  while :; do
    wait "$inside_pid" && status=0 || status=$?
    kill -0 "$inside_pid" 2>/dev/null || break  # else a signal cut the wait short
    while [ "$stop_status" -ne 0 ] && kill -0 "$inside_pid" 2>/dev/null; do
      [ "$SECONDS" -lt "$stop_deadline" ] || kill -KILL "$inside_pid" 2>/dev/null || true
      sleep 0.2
    done
  done
  [ "$stop_status" -eq 0 ] || status=$stop_status
  exit "$status"
fi

# ---- Inside the namespaces, as their first process.
root_dir=$DEBIAN12_CHECK_INSIDE
# A stop signal: every other process here gets it, and SIGKILL after the grace period.
stopping=0
stop_inside() {  # stop_inside SIGNAL STATUS
  [ "$stopping" -eq 0 ] || return 0
  stopping=1
  echo "debian12_check: stopped by SIG$1: passed on to what runs inside, which is killed after $STOP_GRACE_SECONDS s" >&2
  kill -s "$1" -1 2>/dev/null || true
  local tenths
  for ((tenths = 0; tenths < STOP_GRACE_SECONDS * 10; tenths++)); do
    kill -0 -1 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -1 2>/dev/null || true
  exit "$2"
}
trap 'stop_inside INT 130' INT
trap 'stop_inside TERM 143' TERM
trap 'stop_inside HUP 129' HUP
# A long step runs in the background, so that a stop signal is handled at once.
stoppable() { "$@" & wait $!; }

seconds_since() { echo $(($(date +%s) - $1)); }

started=$(date +%s)
includes=()
[ ${#ca_certs[@]} -eq 0 ] || includes=(--include=ca-certificates)
echo "== debootstrap of Debian 12 minbase into $root_dir"
stoppable debootstrap --variant=minbase "${includes[@]}" bookworm "$root_dir" >"$root_dir.debootstrap.log" 2>&1 ||
  { tail -20 "$root_dir.debootstrap.log" >&2; exit 1; }
rm -f "$root_dir.debootstrap.log"
echo "   $(seconds_since "$started") s"

# Mounted in this mount namespace only: they end with it.
mount_into() {  # mount_into TARGET mount-arguments...
  local target=$root_dir/$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
}
mount_into proc -t proc proc
mount_into sys -t sysfs sysfs
mount_into dev --bind /dev
mount_into dev/pts --bind /dev/pts
mount_into dev/shm -t tmpfs -o mode=1777 tmpfs

chroot_env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  LANG=C.UTF-8 TERM=dumb)
for passed in FUZZ_SECONDS CMAKE_BUILD_PARALLEL_LEVEL; do
  [ -z "${!passed:-}" ] || chroot_env+=("$passed=${!passed}")
done
if [ ${#ca_certs[@]} -gt 0 ]; then
  for i in "${!ca_certs[@]}"; do
    cp "${ca_certs[i]}" "$root_dir/usr/local/share/ca-certificates/extra-$i.crt"
  done
  chroot "$root_dir" update-ca-certificates >/dev/null
  chroot_env+=(NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt)
fi

# A fresh clone's files: what is committed, nothing of this checkout's builds.
checkout=/root/checkout
mkdir -p "$root_dir$checkout"
if [ "$command" = install ]; then
  # The package as a user installs it, then the program it brings.
  cp "$deb_file" "$root_dir$checkout/"
  what="apt install ./$(basename "$deb_file")"
  run_line="apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./$(basename "$deb_file") >apt.log &&
    tail -1 apt.log && vkr-intro --version && vkr-intro --headless --keys 12:down:esc --trace trace.txt &&
    echo \"trace: \$(wc -l <trace.txt) lines, sha256 \$(sha256sum <trace.txt | cut -c1-16)\""
else
  echo "== copying $(git -C "$source_dir" rev-parse --short HEAD) of $source_dir to $checkout"
  git -C "$source_dir" archive HEAD | tar -x -C "$root_dir$checkout"
  what="./$command.sh"
  run_line="./$command.sh"
fi

installed_packages() {
  chroot "$root_dir" dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Installed-Size}\n' |
    awk '$1 == "ii" { print $2, $3 }' | sort
}
installed_packages >"$root_dir/root/packages-before"
disk_kb() { du -sxk "$root_dir" | cut -f1; }
disk_before=$(disk_kb)

echo "== $what in the fresh system"
command_started=$(date +%s)
set +e
stoppable chroot "$root_dir" env -i "${chroot_env[@]}" bash -c "cd $checkout && $run_line"
status=$?
set -e
command_seconds=$(seconds_since "$command_started")

installed_packages >"$root_dir/root/packages-after"
new_packages=$(join -v 2 "$root_dir/root/packages-before" "$root_dir/root/packages-after")
download_kb=$(du -sk --apparent-size "$root_dir/var/cache/apt/archives" | cut -f1)
echo "== $what: status $status after $command_seconds s"
echo "   installed $(wc -l <<<"$new_packages" | tr -d ' ') packages," \
  "$(awk '{ kb += $2 } END { printf "%.0f", kb / 1024 }' <<<"$new_packages") MB by their sizes," \
  "$((download_kb / 1024)) MB downloaded; the system grew by $((($(disk_kb) - disk_before) / 1024)) MB"
echo "   largest: $(sort -k2 -n -r <<<"$new_packages" | head -6 | awk '{ printf "%s%s %.0f MB", (NR > 1 ? ", " : ""), $1, $2 / 1024 }')"
[ "$command" = install ] ||
for package in emscripten chromium nodejs dosbox clang; do
  size=$(awk -v p="$package" '$1 == p { printf "%.0f MB", $2 / 1024 }' <<<"$new_packages")
  echo "   $package: ${size:-not installed}"
done
if [ "$command" = play ]; then
  [ -s "$root_dir$checkout/intro.gif" ] && echo "   intro.gif: $(stat -c %s "$root_dir$checkout/intro.gif") bytes" ||
    { echo "debian12_check: ./play.sh wrote no intro.gif" >&2; [ "$status" -ne 0 ] || status=1; }
fi
exit "$status"
