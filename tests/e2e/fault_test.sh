#!/usr/bin/env bash
# Faults a real site meets, met by the real program under the X server named by DISPLAY, against
# the test database: a statement that keeps the run waiting, abandoned from its window.
set -u
program=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
: "${REPORTPRINT_TEST_DB_PORT:?the fault tests need the test database of scripts/test}"
connection=(-s 127.0.0.1 -p "$REPORTPRINT_TEST_DB_PORT" -u reporter -a Rep0rt-pass -d reportprint_test)

new_case "Cancel in the window of a waiting statement abandons it and the run goes on"
printf '<p><QUERY_LABEL>select sleep(60)</QUERY_LABEL><QUERY_LABEL>select 42</QUERY_LABEL>' >"$dir/t.html"
printf 'PrintMetod=2\r\nCaptionWindow=c\r\nTemplateFile=t.html\r\n' >"$dir/report.ini"
mkdir "$dir/temp"
start "${connection[@]}" -f report.ini
if w=$(window_named "$pid" "Выполнение запроса" 20); then
  press_key "$w" Escape
  finish
  report_file=$(ls "$dir"/temp/*.html 2>/dev/null | head -n 1)
  errors=$(cut -c 27- "$dir/error.log" 2>/dev/null | tr '\n' '|')
  if [ "$status" = 137 ]; then fail "the run did not end after Cancel"
  elif [ "$status" != 1 ]; then fail "exit status $status, not 1 for a report with a refused statement"
  elif [ "$(cat "$report_file" 2>/dev/null)" != '<p><QUERY_LABEL></QUERY_LABEL><QUERY_LABEL><label>42</label></QUERY_LABEL>' ]; then
    fail "report: $(cat "$report_file" 2>/dev/null)"
  elif [ "$errors" != 'ERROR QUERY: select sleep(60)|Statement cancelled|' ]; then fail "error.log: $errors"
  else pass; fi
else
  fail "no window while the statement ran (status $status)"
  kill -9 "$pid" 2>/dev/null
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
