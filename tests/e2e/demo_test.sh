#!/usr/bin/env bash
# scripts/demo with the given program, as a newcomer runs it: without a display (on its own X
# server, leaving the report and a picture of the preview) and with one (the preview stays until
# it is closed). Each time the demo's MariaDB and X servers must be gone when it ends.
set -u
program=$(realpath "$1")
demo=$(dirname "$0")/../../scripts/demo
: "${DISPLAY:?the demo test needs an X server}"
work=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-demo-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $case_name: $*"; failures=$((failures + 1)); failed=yes; }

# check_run OUTPUT: the demo's servers are gone and it named a report with the sample's rows.
check_run() {
  local output=$1 report
  [ -n "$failed" ] && return
  if pgrep -f -- "$work/tmp" >/dev/null; then fail "a process of the demo is still running: $(pgrep -a -f -- "$work/tmp")"; return; fi
  if [ -n "$(find "$work/tmp" -maxdepth 1 -name 'reportprint-mariadb-*')" ]; then fail "the server's data folder is left"; return; fi
  report=$(sed -n 's/^Report file: //p' "$output")
  if [ ! -f "$report" ]; then fail "no report file: $(cat "$output")"; return; fi
  for row in 'Всего позиций: <QUERY_LABEL><label>8</label></QUERY_LABEL>' \
    '<tr><td align=right>3</td><td>Шайба плоская 8 мм</td><td align=right></td><td align=right>0.20</td></tr>' \
    '<tr><td align=right>8</td><td>Ёрш для труб</td><td align=right>12</td><td align=right>145.00</td></tr>'; do
    grep -q -F -- "$(printf '%s' "$row" | iconv -f UTF-8 -t CP1251)" "$report" || { fail "the report lacks $row"; return; }
  done
  ok=yes
}

case_name="without a display"
mkdir -p "$work/tmp"
ok= failed=
env -u DISPLAY TMPDIR="$work/tmp" "$demo" "$program" >"$work/out1" 2>&1
status=$?
check_run "$work/out1"
display=$(sed -n 's/^No usable display: the program runs on a private X server (\(:[0-9]*\)).$/\1/p' "$work/out1")
picture=$(sed -n 's/^Preview picture: //p' "$work/out1")
if [ -n "$ok" ]; then
  if [ "$status" != 0 ]; then fail "status $status: $(cat "$work/out1")"
  elif [ -z "$display" ]; then fail "no private X server was named: $(cat "$work/out1")"
  elif DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; then fail "the private X server $display is still running"
  elif [ "$(identify -format '%wx%h' "$picture" 2>&1)" != 650x500 ]; then fail "picture $picture: $(identify "$picture" 2>&1)"
  else echo "ok: $case_name"; fi
fi

case_name="with a display, until the preview is closed"
rm -rf "$work/tmp" && mkdir -p "$work/tmp"
ok= failed=
TMPDIR="$work/tmp" "$demo" "$program" >"$work/out2" 2>&1 &
demo_pid=$!
title="Остатки на складе (предварительный просмотр)"
window=
for _ in $(seq 300); do
  for w in $(xdotool search --onlyvisible --class reportprint 2>/dev/null); do
    [ "$(LC_ALL=C.UTF-8 xdotool getwindowname "$w" 2>/dev/null)" = "$title" ] && window=$w
  done
  [ -n "$window" ] && break
  sleep 0.1
done
sleep 1
if [ -z "$window" ]; then
  fail "no preview window: $(cat "$work/out2")"
  kill "$demo_pid"
  pkill -f -- "$work/tmp"
elif ! kill -0 "$demo_pid" 2>/dev/null; then
  fail "the demo did not wait for the preview: $(cat "$work/out2")"
else
  xdotool windowfocus "$window" 2>/dev/null
  xdotool key --clearmodifiers Escape
fi
wait "$demo_pid"
status=$?
check_run "$work/out2"
if [ -n "$ok" ]; then
  if [ "$status" != 0 ]; then fail "status $status: $(cat "$work/out2")"
  elif grep -q '^Preview picture' "$work/out2"; then fail "a picture was taken of the user's display"
  else echo "ok: $case_name"; fi
fi

echo "$((2 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
