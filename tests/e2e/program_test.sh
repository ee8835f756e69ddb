#!/usr/bin/env bash
# Runs the real program as a user would, under the X server named by DISPLAY: finds its windows
# through the X server, answers them with the keyboard, and checks exit statuses and files.
set -u
program=$(realpath "$1")
# shellcheck source=../../scripts/lib/xvfb.sh
source "$(dirname "$0")/../../scripts/lib/xvfb.sh"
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

# finish: waits for the program (killing it after 20 s) and sets $status.
finish() {
  local deadline=$((SECONDS + 20))
  while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid"
  status=$?
}

timestamp='(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}: '

# expect SHOWN [FILES]: the program showed SHOWN windows, ended with 255, and left only FILES
# (a pattern of names) in its folder.
expect() {
  local files
  files=$(ls -A "$dir" | grep -v -x -E "${2:-}" || true)
  if [ "$shown" != "$1" ]; then fail "$shown windows instead of $1 (status $status): $(head -c 300 "$dir.err" 2>/dev/null)"
  elif [ "$status" != 255 ]; then fail "exit status $status"
  elif [ -n "$files" ]; then fail "files were written: $files"
  else pass; fi
}

new_case "no arguments in an empty folder"
start
answered_run
expect 1

new_case "help shows the usage box"
start --help
answered_run
expect 1

new_case "an empty settings path ends at once"
start -f ""
answered_run 5
expect 0

new_case "a missing caption adds one line to error.log"
printf 'old entry\r\nedited by hand' >"$dir/error.log"
printf 'PrintMetod=2\r\nTemplateFile=absent.html\r\n' >"$dir/report.ini"
start -f report.ini
answered_run 5
expect 0 'report.ini|error.log'
added=$(tail -c +26 "$dir/error.log")
if [ "$(head -c 25 "$dir/error.log" | od -An -tx1)" != "$(printf 'old entry\r\nedited by hand' | od -An -tx1)" ]; then
  fail "the old bytes changed"
elif ! [[ "$added" =~ ^${timestamp}"NOT EXISTS PARAMETER CaptionWindow INTO FILE report.ini"$ ]]; then
  fail "added: $added"
elif [ "$(tail -c 1 "$dir/error.log" | od -An -tx1 | tr -d ' ')" != 0a ]; then
  fail "no line feed at the end"
else pass; fi

new_case "the password is hidden from the process list"
start -u bob -a 's3cr3t-pass' -f missing.ini
wait_for_window 20 && cmdline=$(tr '\0' ' ' <"/proc/$pid/cmdline")
answered_run
expect 1
if [[ "$cmdline" == *s3cr3t* ]]; then fail "the process list shows: $cmdline"
elif [[ "$cmdline" != *"-u bob -a xxxxxxxxxxx -f missing.ini"* ]]; then fail "other arguments changed: $cmdline"
else pass; fi

new_case "Windows-1251 bytes of an argument reach the log under a UTF-8 locale"
name=$'\xce\xf2\xf7\xb8\xf2.ini'
printf 'TemplateFile=absent.html\n' >"$dir/$name"
LC_ALL=C.UTF-8 start -f "$name"
answered_run 5
expect 0 "$name|error.log"
expected=$(printf 'NOT EXISTS PARAMETER CaptionWindow INTO FILE %s' "$name" | od -An -tx1 | tr -d ' \n')
got=$(tail -c +27 "$dir/error.log" | head -c -1 | od -An -tx1 | tr -d ' \n')
if [ "$got" != "$expected" ]; then fail "logged bytes $got"; else pass; fi

new_case "a working folder without write permission"
printf 'TemplateFile=absent.html\n' >"$dir/report.ini"
chmod 0555 "$dir"
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
# A copy the unprivileged user can reach, wherever the build folder lies.
chmod 0755 "$work"
install -m 0755 "$program" "$work/reportprint"
(cd "$dir" && exec "${as_user[@]}" "$work/reportprint" -f report.ini >"$dir.out" 2>"$dir.err") &
pid=$!
# The missing caption cannot be logged: one box says so, and the run goes on to its end.
answered_run
expect 1 report.ini
chmod 0755 "$dir"

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
