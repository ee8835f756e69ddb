#!/usr/bin/env bash
# scripts/demo with the given program, as a newcomer runs it: without a display (on its own X
# server, leaving the report and a picture of the preview) and with one (the preview stays until
# it is closed). Each time the demo's MariaDB and X servers must be gone when it ends.
set -u
program=$(realpath "$1")
demo=$(dirname "$0")/../../scripts/demo
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"

# check_run: after a demo with TMPDIR=$dir, its servers are gone and the report it named in
# $dir.out has the sample's rows; otherwise it fails the case.
check_run() {
  local report row
  if pgrep -f -- "$dir" >/dev/null; then fail "a process of the demo is still running: $(pgrep -a -f -- "$dir")"; return 1; fi
  if [ -n "$(find "$dir" -maxdepth 1 -name 'reportprint-mariadb-*')" ]; then fail "the server's data folder is left"; return 1; fi
  report=$(sed -n 's/^Report file: //p' "$dir.out")
  if [ ! -f "$report" ]; then fail "no report file: $(cat "$dir.out")"; return 1; fi
  for row in 'Всего позиций: <QUERY_LABEL><label>8</label></QUERY_LABEL>' \
    '<tr><td align=right>3</td><td>Шайба плоская 8 мм</td><td align=right></td><td align=right>0.20</td></tr>' \
    '<tr><td align=right>8</td><td>Ёрш для труб</td><td align=right>12</td><td align=right>145.00</td></tr>'; do
    grep -q -F -- "$(printf '%s' "$row" | iconv -f UTF-8 -t CP1251)" "$report" || { fail "the report lacks $row"; return 1; }
  done
}

new_case "without a display"
env -u DISPLAY TMPDIR="$dir" "$demo" "$program" >"$dir.out" 2>&1
status=$?
display=$(sed -n 's/^No usable display: the program runs on a private X server (\(:[0-9]*\)).$/\1/p' "$dir.out")
picture=$(sed -n 's/^Preview picture: //p' "$dir.out")
# Its display number may be another X server's by now, started by a test running beside this one:
# what the demo started carries its TMPDIR.
left=$(grep -l -s -a -x -F "TMPDIR=$dir" --null-data /proc/[0-9]*/environ)
if ! check_run; then :
elif [ "$status" != 0 ]; then fail "status $status: $(cat "$dir.out")"
elif [ -z "$display" ]; then fail "no private X server was named: $(cat "$dir.out")"
elif [ -n "$left" ]; then
  fail "a process of the demo, its X server $display maybe, is still running: $left"
elif [ "$(identify -format '%wx%h' "$picture" 2>&1)" != 650x500 ]; then fail "picture $picture: $(identify "$picture" 2>&1)"
else pass; fi

new_case "with a display, until the preview is closed"
TMPDIR="$dir" "$demo" "$program" >"$dir.out" 2>&1 &
demo_pid=$!
program_pid=
for _ in $(seq 300); do
  program_pid=$(pgrep -P "$demo_pid" -x reportprint) && break
  sleep 0.1
done
if ! window=$(window_named "${program_pid:-0}" "Остатки на складе (предварительный просмотр)" 30); then
  fail "no preview window: $(cat "$dir.out")"
  pkill -f -- "$dir"
  wait "$demo_pid"
else
  # The demo waits for the preview to be closed: it is asleep in wait, and the program is the only
  # child it has besides its database server (10 s at most).
  demo_waited=
  for _ in $(seq 100); do
    kill -0 "$demo_pid" 2>/dev/null || break
    others=$(pgrep -P "$demo_pid" | grep -v -x -F "$program_pid" | xargs -r -I{} ps -o comm= -p {} | grep -v -x mariadbd)
    if [ "$(cat "/proc/$demo_pid/wchan" 2>/dev/null)" = do_wait ] && [ -z "$others" ]; then
      demo_waited=yes
      break
    fi
    sleep 0.1
  done
  press_key "$window" Escape
  wait "$demo_pid"
  status=$?
  if [ -z "$demo_waited" ]; then fail "the demo did not wait for the preview: $(cat "$dir.out")"
  elif ! check_run; then :
  elif [ "$status" != 0 ]; then fail "status $status: $(cat "$dir.out")"
  elif grep -q '^Preview picture' "$dir.out"; then fail "a picture was taken of the user's display"
  else pass; fi
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
