# The program tests' harness: a working folder per case, the program started in it, its windows
# found through the X server, and the checks of statuses and files.
# Source after setting $program; needs DISPLAY.
# shellcheck source=../../scripts/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"
# shellcheck source=../../scripts/lib/printing.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/printing.sh"
: "${DISPLAY:?the program tests need an X server}"
work=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-program-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

fail() { echo "FAIL: $case_name: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $case_name"; passes=$((passes + 1)); }

# The password of the reporter, the user of the test database (tests/data/fixture.sql).
reporter_password=Rep0rt-pass

# use_test_database: sets $connection, the program's arguments that log in to the test database
# of scripts/test as the reporter; ends the script when that server is not named.
use_test_database() {
  : "${REPORTPRINT_TEST_DB_PORT:?$(basename "$0") needs the test database of scripts/test}"
  connection=(-s 127.0.0.1 -p "$REPORTPRINT_TEST_DB_PORT" -u reporter -a "$reporter_password" -d reportprint_test)
}

# new_case NAME: a fresh, empty working folder in $dir.
new_case() {
  case_name=$1
  dir="$work/$(printf '%s' "$1" | tr -c 'a-z0-9' '-')"
  mkdir -p "$dir"
}

# in_cp1251 FILE: standard input, written to $dir/FILE in Windows-1251.
in_cp1251() { iconv -f utf-8 -t cp1251 >"$dir/$1"; }

# settings LINES...: report.ini of the lines (UTF-8 here, Windows-1251 in the file) and a temp folder.
settings() {
  printf '%s\r\n' "$@" | in_cp1251 report.ini
  mkdir -p "$dir/temp"
}

# logged: the lines of the case's error.log without their timestamps.
logged() { cut -c 27- "$dir/error.log" 2>/dev/null; }

# start ARGS...: the program in the background in $dir, its pid in $pid.
start() {
  (cd "$dir" && exec "$program" "$@" >"$dir.out" 2>"$dir.err") &
  pid=$!
}

# wait_for_window SECONDS: true once the program shows a window.
wait_for_window() {
  local deadline=$((SECONDS + $1))
  while ((SECONDS < deadline)); do
    [ -n "$(windows_of "$pid")" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# wait_until_idle [SECONDS]: true once the program waits for its user, with all it shows at once
# shown: its main thread asleep in the event loop's poll of several descriptors without a timeout
# (10 s at most). GLib polls so only when no event, idle handler or timer is pending; the client
# library's wait for the server and Xlib's for the X server poll one descriptor. poll is system
# call 7 on x86-64, with its timeout -1 as 0xffffffff; ppoll (271, and 73 on arm64) has no timeout
# when its third argument is 0.
wait_until_idle() {
  local deadline=$((SECONDS + ${1:-10})) call
  while ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null; do
    read -r -a call <"/proc/$pid/syscall" 2>/dev/null || call=()
    if ((${#call[@]} > 3)) && ((call[2] >= 2)); then
      case "${call[0]}:${call[3]}" in
        7:0xffffffff | 271:0x0 | 73:0x0) return 0 ;;
      esac
    fi
    sleep 0.05
  done
  return 1
}

# answered_run [SECONDS]: after start, waits for a window (20 s by default), answers every window
# until the program ends, and sets $shown (how many windows it showed at once) and $status.
answered_run() {
  shown=0
  if wait_for_window "${1:-20}"; then
    wait_until_idle
    shown=$(windows_of "$pid" | wc -l)
    answer_windows "$pid"
  fi
  wait_for_exit
}

# wait_for_exit [SECONDS]: waits for the program (killing it after SECONDS, 20 by default) and
# sets $status.
wait_for_exit() {
  local deadline=$((SECONDS + ${1:-20}))
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid"
  status=$?
}

# print_from_preview WINDOW: prints from the program's preview window to "Print to File" (Return
# on the page prints, as the print button does), and waits until the PDF is complete and the
# progress window has gone with the last page. Fails when no printer dialog shows.
print_from_preview() {
  local dialog deadline
  press_key "$1" Return
  dialog=$(window_named "$pid" Print) || return 1
  print_to_file "$pid" "$dialog"
  wait_for_pdf "$dir/output.pdf"
  deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)) && [ "$(windows_of "$pid" | wc -l)" -gt 1 ]; do sleep 0.1; done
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
