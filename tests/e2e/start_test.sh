#!/usr/bin/env bash
# The real program started in the environments a broken session, a script or cron hands it: a
# display that accepts and never answers, a stale Wayland socket, closed standard streams, a
# stderr whose reader has gone. Every run must end as a run without a display would.
# Arguments: the program, and tests/support/silent_listener.
set -u
program=$(realpath "$1")
listener=$(realpath "$2")
templates=$(realpath "$(dirname "$0")/../data/templates")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database

listener_pids=()
trap 'kill "${listener_pids[@]}" 2>/dev/null; wait; rm -rf "$work"' EXIT

# start_listener OUTPUT [PATH]: a silent listener, its ready line in OUTPUT, its pid in $listener_pid.
start_listener() {
  "$listener" "${@:2}" >"$1" &
  listener_pid=$!
  listener_pids+=("$listener_pid")
  while [ ! -s "$1" ]; do
    kill -0 "$listener_pid" 2>/dev/null || return 1
    sleep 0.05
  done
}

# run ENV... -- ARGS...: the program in $dir with the environment's DISPLAY and WAYLAND_DISPLAY
# replaced by ENV (none when empty), under a UTF-8 locale, ended after 60 s at the latest (a
# safety net: without one a hanging run would hold the test); sets $status.
run() {
  local env_args=(env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8)
  while [ "$1" != -- ]; do env_args+=("$1"); shift; done
  shift
  (cd "$dir" && exec "${env_args[@]}" timeout 60 "$program" "${connection[@]}" "$@" >"$dir.out" 2>"$dir.err")
  status=$?
}

stock_settings() {
  printf 'PrintMetod=%s\r\nCaptionWindow=c\r\nTemplateFile=%s\r\n' "$1" "$templates/stock/template.html" >"$dir/report.ini"
  mkdir -p "$dir/temp"
}

report_file() { ls "$dir"/temp/*.html 2>/dev/null | head -n 1; }

# pdf_is_the_stock_report FILE: true when FILE is a complete PDF of the stock template.
pdf_is_the_stock_report() {
  [ -n "$(pdf_pages "$1")" ] && pdftotext -q "$1" - 2>/dev/null | grep -q "Остатки"
}

start_listener "$work/silent-display" || { echo "FAIL: the silent listener did not start"; exit 1; }
silent=$(cat "$work/silent-display")
no_display_message="нужен дисплей (X-сервер), а его нет"

# Xlib tries the abstract socket, then the socket's path, for the local form, and TCP for
# a host: the listener answers on all of them, and says nothing on any.
for display in ":$silent" "127.0.0.1:$silent.0"; do
  new_case "a silent display $display: a generate-only run writes the report as without a display"
  stock_settings 2
  run DISPLAY="$display" -- -f report.ini
  if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif ! cmp -s "$(report_file)" "$templates/stock/expected.html"; then fail "report differs"
  elif [ -s "$dir.err" ]; then fail "stderr: $(cat "$dir.err")"
  else pass; fi

  new_case "a silent display $display: a PDF is made on the private X server"
  stock_settings 0
  run DISPLAY="$display" -- -f report.ini -o stock.pdf
  if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif ! pdf_is_the_stock_report "$dir/stock.pdf"; then fail "no PDF of the report"
  else pass; fi

  new_case "a silent display $display: a preview ends with 255, naming the display that did not answer"
  stock_settings 0
  run DISPLAY="$display" -- -f report.ini
  if [ "$status" != 255 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif [ "$(head -n 1 "$dir.err")" != "X-сервер дисплея $display (DISPLAY) не ответил за 5 с, и программа работает как без дисплея." ]; then
    fail "stderr: $(cat "$dir.err")"
  elif ! grep -q -F "$no_display_message" "$dir.err"; then fail "stderr: $(cat "$dir.err")"
  elif [ -n "$(report_file)" ]; then fail "a report was written"
  else pass; fi
done

# A compositor that ended without removing its socket leaves a path that refuses connections.
start_listener "$work/stale-ready" "$work/wayland-stale" || { echo "FAIL: the silent listener did not start"; exit 1; }
kill -KILL "$listener_pid"
wait "$listener_pid" 2>/dev/null
for row in "wayland-none|$work" "$work/wayland-stale|"; do
  name=${row%|*}
  runtime=${row#*|}
  new_case "a stale WAYLAND_DISPLAY $name without DISPLAY runs as without a display"
  stock_settings 2
  run WAYLAND_DISPLAY="$name" XDG_RUNTIME_DIR="$runtime" -- -f report.ini
  if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif ! cmp -s "$(report_file)" "$templates/stock/expected.html"; then fail "report differs"
  else pass; fi

  new_case "a stale WAYLAND_DISPLAY $name: a preview ends with 255 and says a display is needed"
  stock_settings 0
  run WAYLAND_DISPLAY="$name" XDG_RUNTIME_DIR="$runtime" -- -f report.ini
  if [ "$status" != 255 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif ! grep -q -F "$no_display_message" "$dir.err"; then fail "stderr: $(cat "$dir.err")"
  else pass; fi
done

# The private X server tells its display number through a pipe, which took the number of a closed
# descriptor and was then overwritten by the server's /dev/null.
for closed in "0 1" "0 1 2"; do
  new_case "a PDF without a display, with descriptors $closed closed"
  stock_settings 0
  (
    cd "$dir" || exit 1
    for fd in $closed; do eval "exec $fd>&-"; done
    exec env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$program" "${connection[@]}" -f report.ini -o stock.pdf
  )
  status=$?
  if [ "$status" != 0 ]; then fail "exit status $status"
  elif ! pdf_is_the_stock_report "$dir/stock.pdf"; then fail "no PDF of the report"
  else pass; fi
done

# stderr_unread ARGS...: the program without a display, its stderr a FIFO whose only reader closed
# before the program started, so that its first write there meets a broken pipe; sets $status.
stderr_unread() {
  mkfifo "$dir.fifo"
  exec 3<>"$dir.fifo" 4>"$dir.fifo"
  exec 3<&-
  (cd "$dir" && exec env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$program" "$@" >"$dir.out" 2>&4)
  status=$?
  exec 4>&-
}

new_case "a stderr nobody reads: a run that logs before it connects writes its report and ends with 0"
printf 'PrintMetod=2\r\nTemplateFile=%s\r\n' "$templates/stock/template.html" >"$dir/report.ini"
mkdir -p "$dir/temp"
stderr_unread "${connection[@]}" -f report.ini
if [ "$status" != 0 ]; then fail "exit status $status"
elif ! cmp -s "$(report_file)" "$templates/stock/expected.html"; then fail "report differs"
elif [ "$(logged)" != "NOT EXISTS PARAMETER CaptionWindow INTO FILE report.ini" ]; then fail "error.log: $(logged)"
else pass; fi

new_case "a stderr nobody reads: a missing template is logged and the run ends with 255"
printf 'PrintMetod=2\r\nCaptionWindow=c\r\nTemplateFile=absent.html\r\n' >"$dir/report.ini"
stderr_unread "${connection[@]}" -f report.ini
if [ "$status" != 255 ]; then fail "exit status $status"
elif [ "$(logged)" != "Not exists file absent.html" ]; then fail "error.log: $(logged)"
else pass; fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
