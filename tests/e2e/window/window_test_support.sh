# Shell helpers of the window tests under Xvfb; sourced by them. They expect `failed` and
# `program_pid` to be set by the test.

fail() {
  echo "FAIL: $*" >&2
  failed=true
}
pass() { echo "ok: $*"; }

# Prints the window id of the process $1 (the program started last) once it is mapped;
# fails after 15 s. xdotool ends on an X error when a window it walks past is destroyed
# meanwhile (any client's): it then looks again.
find_window() {
  local deadline=$((SECONDS + 15)) window
  while ((SECONDS < deadline)); do
    window=$(timeout $((deadline - SECONDS + 1)) xdotool search --sync --onlyvisible --pid "${1:-$program_pid}" 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && { echo "$window"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits up to $1 seconds for the program to end; sets exit_status (killing it
# when it does not end).
wait_for_exit() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$program_pid" 2>/dev/null; do
    if ((SECONDS >= deadline)); then
      kill -KILL "$program_pid" 2>/dev/null || true
      wait "$program_pid" 2>/dev/null || true
      program_pid=""
      exit_status="none (still running after $1 s)"
      return
    fi
    sleep 0.1
  done
  exit_status=0
  wait "$program_pid" || exit_status=$?
  program_pid=""
}

# Waits up to $3 seconds until the title of the window $1 is $2.
wait_for_title() {
  local deadline=$((SECONDS + $3))
  while ((SECONDS < deadline)); do
    [[ "$(xdotool getwindowname "$1" 2>/dev/null)" == "$2" ]] && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $3 seconds until the file $1 holds the line $2.
wait_for_line() {
  local deadline=$((SECONDS + $3))
  while ((SECONDS < deadline)); do
    grep -qxF -- "$2" "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 30 s until the trace being written in folder $1 (its temporary) holds $2 lines.
wait_for_refreshes() {
  local deadline=$((SECONDS + 30)) lines
  while ((SECONDS < deadline)); do
    lines=$(cat "$1"/.trace.txt.*.partial 2>/dev/null | wc -l)
    ((lines >= $2)) && return 0
    sleep 0.1
  done
  return 1
}
