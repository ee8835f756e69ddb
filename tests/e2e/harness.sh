# The program tests' harness: a working folder per case, the program started in it, its windows
# found through the X server, and the checks of statuses and files.
# Source after setting $program; needs DISPLAY.
# shellcheck source=../../scripts/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"
: "${DISPLAY:?the program tests need an X server}"
work=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-program-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

fail() { echo "FAIL: $case_name: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $case_name"; passes=$((passes + 1)); }

# new_case NAME: a fresh, empty working folder in $dir.
new_case() {
  case_name=$1
  dir="$work/$(printf '%s' "$1" | tr -c 'a-z0-9' '-')"
  mkdir -p "$dir"
}

# start ARGS...: the program in the background in $dir, its pid in $pid.
start() {
  (cd "$dir" && exec "$program" "$@" >"$dir.out" 2>"$dir.err") &
  pid=$!
}

# The visible top-level windows of the program.
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null; }

# wait_for_window SECONDS: true once the program shows a window.
wait_for_window() {
  local deadline=$((SECONDS + $1))
  while ((SECONDS < deadline)); do
    [ -n "$(windows)" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# answered_run [SECONDS]: after start, waits for a window (20 s by default), answers every window
# until the program ends, and sets $shown (how many windows it showed at once) and $status.
answered_run() {
  shown=0
  if wait_for_window "${1:-20}"; then
    sleep 0.5
    shown=$(windows | wc -l)
    answer_windows "$pid"
  fi
  finish
}

# finish [SECONDS]: waits for the program (killing it after SECONDS, 20 by default) and sets $status.
finish() {
  local deadline=$((SECONDS + ${1:-20}))
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid"
  status=$?
}

timestamp='(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}: '

# expect SHOWN [FILES] [STATUS]: the program showed SHOWN windows, ended with STATUS (255 by
# default), and left only FILES (a pattern of names) in its folder.
expect() {
  local files
  files=$(ls -A "$dir" | grep -v -x -E "${2:-}" || true)
  if [ "$shown" != "$1" ]; then fail "$shown windows instead of $1 (status $status): $(head -c 300 "$dir.err" 2>/dev/null)"
  elif [ "$status" != "${3:-255}" ]; then fail "exit status $status"
  elif [ -n "$files" ]; then fail "files were written: $files"
  else pass; fi
}

