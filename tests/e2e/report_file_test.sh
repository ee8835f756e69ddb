#!/usr/bin/env bash
# Report files cut short, by a signal or by a file-size limit, in runs of the real program against
# the test database: no report is left under a report's name unless complete, and no temporary file.
set -u
program=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database
# A statement that outlasts a second opens its waiting window with the focus on "Cancel"; on the
# shared X server, the keys of a test typing into its own window beside this one could press it.
start_xvfb || exit 1
trap 'stop_xvfb; rm -rf "$work"' EXIT

# large_report METHOD ROWS: report.ini with the PrintMetod, a template of ROWS rows of about 120
# bytes each, and a temp folder.
large_report() {
  printf '%s\r\n' "PrintMetod=$1" "CaptionWindow=Large" "TemplateFile=large.html" >"$dir/report.ini"
  printf '%s' "<html><body><QUERY_TABLE TableStatement='border=1'>select seq, repeat('x',100)" \
    " from seq_1_to_$2</QUERY_TABLE></body></html>" >"$dir/large.html"
  mkdir -p "$dir/temp"
}

# wait_for_temporary BYTES SECONDS: true once a temporary report file holds more than BYTES.
wait_for_temporary() {
  local deadline=$((SECONDS + $2)) f
  while ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null; do
    for f in "$dir"/temp/*.html.??????; do
      [ -f "$f" ] && [ "$(stat -c %s "$f")" -gt "$1" ] && return 0
    done
    sleep 0.05
  done
  return 1
}

# check_temp_folder: fails the case unless every file of temp/ is a complete report under a
# report's name; prints the number of reports.
check_temp_folder() {
  local f name reports=0
  for f in "$dir"/temp/*; do
    [ -e "$f" ] || continue
    name=${f##*/}
    if ! [[ "$name" =~ ^[0-9]+(-[0-9]+)?\.html$ ]]; then echo "a file left: $name"; return 1; fi
    if [ "$(tail -c 22 "$f")" != '</table></body></html>' ]; then echo "$name is cut short"; return 1; fi
    reports=$((reports + 1))
  done
  echo "$reports"
}

new_case "SIGTERM while the report file is written removes it and ends the run by the signal"
large_report 2 2000000
start "${connection[@]}" -f report.ini
if ! wait_for_temporary 1000000 120; then
  wait_for_exit
  fail "no growing temporary file (status $status): $(ls "$dir/temp") $(head -c 300 "$dir.err")"
else
  kill -TERM "$pid"
  wait_for_exit
  reports=$(check_temp_folder)
  if [ "$status" != $((128 + 15)) ]; then fail "exit status $status"
  elif ! [[ "$reports" =~ ^[0-9]+$ ]]; then fail "$reports"
  elif [ "$reports" = 0 ] && ! grep -q -x -E "${timestamp}Interrupted by signal 15: the report was not written" "$dir/error.log"; then
    fail "error.log: $(cat "$dir/error.log" 2>/dev/null)"
  else pass; fi
fi

# Without a trap of its own the limit's SIGXFSZ would kill the program and leave the file behind.
new_case "a preview of a report over the file-size limit shows nothing, removes the file and ends with 255"
large_report 0 100000
(cd "$dir" && ulimit -f 2048 && exec "$program" "${connection[@]}" -f report.ini >"$dir.out" 2>"$dir.err") &
pid=$!
# A preview window would keep the program running until wait_for_exit kills it.
wait_for_exit
if [ "$status" != 255 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif [ "$(check_temp_folder)" != 0 ]; then fail "temp/: $(ls -A "$dir/temp")"
elif ! grep -q -x -E "${timestamp}Not write file temp//[0-9]+\.html" "$dir/error.log"; then
  fail "error.log: $(cat "$dir/error.log" 2>/dev/null)"
else pass; fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
