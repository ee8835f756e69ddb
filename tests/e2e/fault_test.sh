#!/usr/bin/env bash
# Faults a real site meets, met by the real program under the X server named by DISPLAY, against
# the test database: a statement that keeps the run waiting, abandoned from its window.
set -u
program=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database

# Where the window shows the wait, the user decides, and the settings' ReadTimeout cuts nothing short.
new_case "Cancel in the window of a waiting statement abandons it and the run goes on"
printf '<p><QUERY_LABEL>select sleep(60)</QUERY_LABEL><QUERY_LABEL>select 42</QUERY_LABEL>' >"$dir/t.html"
printf 'PrintMetod=2\r\nCaptionWindow=c\r\nTemplateFile=t.html\r\nReadTimeout=1\r\n' >"$dir/report.ini"
mkdir "$dir/temp"
start "${connection[@]}" -f report.ini
if w=$(window_named "$pid" "Выполнение запроса" 20); then
  press_key "$w" Escape
  wait_for_exit
  report_file=$(ls "$dir"/temp/*.html 2>/dev/null | head -n 1)
  errors=$(logged | tr '\n' '|')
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

# A report of 150,000 rows takes some 560 MB to lay out; the program itself starts in 300 MB of
# address space. Under the sanitizers the limit would leave no room for their own reservations.
if ldd "$program" 2>/dev/null | grep -q libasan; then
  echo "skipped: the memory limit cases, under AddressSanitizer"
else
  # start_limited KIB ARGS...: start with the address space limited to KIB.
  start_limited() {
    local limit=$1
    shift
    (ulimit -v "$limit" && cd "$dir" && exec "$program" "$@" >"$dir.out" 2>"$dir.err") &
    pid=$!
  }
  # large_report [ROWS]: the template and settings of the report, in the case's folder. Its
  # values are markup, so that its table is laid out whole rather than a band of rows at a time.
  large_report() {
    printf '<html><body><QUERY_TABLE TableStatement="border=1">select seq, concat(repeat(%s, 4), char(60), 0x693e, seq, char(60), 0x2f693e) from seq_1_to_%s</QUERY_TABLE></body></html>' \
      "char(0xce,0xf1,0xf2,0xe0,0xf2,0xee,0xea,0x20)" "${1:-150000}" >"$dir/large.html"
    printf 'PrintMetod=0\r\nCaptionWindow=c\r\nTemplateFile=large.html\r\n' >"$dir/report.ini"
    mkdir -p "$dir/temp"
  }
  reason='Not enough memory to lay out the report of '

  new_case "a PDF of a report too large for the memory left is refused, with the reason in error.log and 255"
  large_report
  start_limited 600000 "${connection[@]}" -f report.ini -o large.pdf
  wait_for_exit
  if [ "$status" != 255 ]; then fail "exit status $status: $(tail -n 2 "$dir.err")"
  elif ! grep -q "$reason" "$dir/error.log" 2>/dev/null; then fail "error.log: $(cat "$dir/error.log" 2>/dev/null)"
  elif grep -q -i unhandled "$dir.err"; then fail "stderr: $(cat "$dir.err")"
  elif [ -e "$dir/large.pdf" ]; then fail "a PDF was written"
  else pass; fi

  # 93 MB of Windows-1251: its bytes fit under the limit, its text of four bytes a character does
  # not, and making that text ended the program with "Unhandled unknown exception".
  new_case "a PDF of a report whose text alone outgrows the memory left is refused before the text is made"
  large_report 1300000
  start_limited 600000 "${connection[@]}" -f report.ini -o large.pdf
  wait_for_exit
  if [ "$status" != 255 ]; then fail "exit status $status: $(tail -n 2 "$dir.err")"
  elif ! grep -q "$reason" "$dir/error.log" 2>/dev/null; then fail "error.log: $(cat "$dir/error.log" 2>/dev/null)"
  elif grep -q -i unhandled "$dir.err"; then fail "stderr: $(cat "$dir.err")"
  else pass; fi

  # Laid out whole, the same table of plain values would be refused under the limit; a band of
  # its rows at a time, it takes the memory of a band.
  # plain_report FILE MARKUP: a table of 60,000 rows of two columns, with repeated captions; with
  # MARKUP the first row's text is in a <span>, which wxHtml draws as the text alone and which
  # makes the table one that is laid out whole.
  plain_report() {
    local open='space(0)' close='space(0)'
    [ "$2" = markup ] && open='if(seq = 1, 0x3c7370616e3e, space(0))' && close='if(seq = 1, 0x3c2f7370616e3e, space(0))'
    printf '<html><body><QUERY_TABLE TableStatement="border=1" NameFields="N|Text">select seq, concat(%s, repeat(%s, 4), seq, %s) from seq_1_to_60000</QUERY_TABLE></body></html>' \
      "$open" "char(0xce,0xf1,0xf2,0xe0,0xf2,0xee,0xea,0x20)" "$close" >"$dir/$1"
  }
  new_case "a PDF of a long table of plain values is written under the memory limit, a band of rows at a time, with the pages of the whole table"
  large_report
  printf 'PrintMetod=0\r\nCaptionWindow=c\r\nTemplateFile=large.html\r\nRepeatCaptions=1\r\n' >"$dir/report.ini"
  sed 's/large.html/whole.html/' "$dir/report.ini" >"$dir/whole.ini"
  plain_report large.html plain
  plain_report whole.html markup
  start_limited 600000 "${connection[@]}" -f report.ini -o large.pdf
  wait_for_exit 120
  banded_status=$status
  start "${connection[@]}" -f whole.ini -o whole.pdf
  wait_for_exit 120
  pages=$(pdfinfo "$dir/large.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
  whole_pages=$(pdfinfo "$dir/whole.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
  differing_page=
  for page in 1 2 3 500 "$pages"; do
    pdftoppm -r 40 -png -f "$page" -l "$page" -singlefile "$dir/large.pdf" "$dir/banded-$page" &&
      pdftoppm -r 40 -png -f "$page" -l "$page" -singlefile "$dir/whole.pdf" "$dir/whole-$page" &&
      [ "$(compare -metric AE "$dir/banded-$page.png" "$dir/whole-$page.png" null: 2>&1)" = 0 ] ||
      { differing_page=$page; break; }
  done
  if [ "$banded_status" != 0 ] || [ "$status" != 0 ]; then
    fail "exit statuses $banded_status and $status: $(tail -n 2 "$dir.err") $(cat "$dir/error.log" 2>/dev/null)"
  elif [ -z "$pages" ] || ! pdftotext -f "$pages" -l "$pages" "$dir/large.pdf" - | grep -q -w 60000; then
    fail "the last page of $pages does not end the table"
  elif [ "$pages" != "$whole_pages" ] || ! cmp -s <(pdftotext "$dir/large.pdf" -) <(pdftotext "$dir/whole.pdf" -); then
    fail "pages or text differ from the whole table's: $pages and $whole_pages pages"
  elif [ -n "$differing_page" ]; then fail "page $differing_page is drawn otherwise than the whole table's"
  else pass; fi

  new_case "a preview of a report too large for the memory left says so, closes and ends with 255"
  large_report
  start_limited 600000 "${connection[@]}" -f report.ini
  # The message box comes once the reason is logged; it and the progress window share the caption.
  deadline=$((SECONDS + 120))
  while ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null && ! grep -q "$reason" "$dir/error.log" 2>/dev/null; do
    sleep 0.1
  done
  if box=$(window_named "$pid" c 30); then
    press_key "$box" Return
    wait_for_exit
    if [ "$status" != 255 ]; then fail "exit status $status: $(tail -n 2 "$dir.err")"
    elif grep -q -i unhandled "$dir.err"; then fail "stderr: $(cat "$dir.err")"
    else pass; fi
  else
    wait_for_exit
    fail "no message box (status $status): $(tail -n 2 "$dir.err")"
  fi
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
