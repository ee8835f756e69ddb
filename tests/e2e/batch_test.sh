#!/usr/bin/env bash
# Runs the real program as a script or a cron job would: without a display, its exit status and
# its stderr as the only account of what happened; then the same good run under the X server
# named by DISPLAY, and under a pseudo-terminal for the progress line.
set -u
program=$(realpath "$1")
templates=$(realpath "$(dirname "$0")/../data/templates")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database

# batch_run ARGS...: the program in $dir with no display at all, under a UTF-8 locale, ended
# after 30 s at the latest; sets $status.
batch_run() {
  (cd "$dir" && exec env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 timeout 30 "$program" "$@" \
    >"$dir.out" 2>"$dir.err")
  status=$?
}

# settings_as_is LINES...: report.ini of the lines, their bytes unconverted, and a temp folder.
settings_as_is() {
  printf '%s\r\n' "$@" >"$dir/report.ini"
  mkdir -p "$dir/temp"
}

# window_glimpsed PID NAME: true once the process has shown a window of that name, looked for
# without a pause until the process ends (120 s at most). The row dialog comes up at the first
# progress step, a tenth of a second into the rows, and the rest of two million rows then takes
# some 50 ms: window_named's tenth of a second between looks saw it in 1 run of 8 on an idle
# machine, this in 8 of 8.
window_glimpsed() {
  local w deadline=$((SECONDS + 120))
  while kill -0 "$1" 2>/dev/null && ((SECONDS < deadline)); do
    for w in $(windows_of "$1"); do
      [ "$(LC_ALL=C.UTF-8 xdotool getwindowname "$w" 2>/dev/null)" = "$2" ] && return 0
    done
  done
  return 1
}

report_file() { ls "$dir"/temp/*.html 2>/dev/null | head -n 1; }

# check_run EXPECTED_STATUS: fails when the status differs or the password shows anywhere.
check_run() {
  if [ "$status" != "$1" ]; then fail "exit status $status, not $1: $(head -c 300 "$dir.err")"; return 1; fi
  if grep -q -r -F "$reporter_password" "$dir" "$dir.out" "$dir.err" --exclude=report.ini 2>/dev/null; then
    fail "the password was written"; return 1
  fi
  return 0
}

new_case "a good generate-only run writes the exact report and ends with 0"
settings_as_is PrintMetod=2 CaptionWindow=c "TemplateFile=$templates/stock/template.html"
batch_run "${connection[@]}" -f report.ini
if check_run 0; then
  if ! cmp -s "$(report_file)" "$templates/stock/expected.html"; then fail "report differs"
  elif [ -s "$dir.err" ] || [ -e "$dir/error.log" ]; then fail "stderr or error.log: $(cat "$dir.err")"
  else pass; fi
fi

new_case "a settings file with a UTF-8 byte order mark runs as without it"
settings_as_is $'\xef\xbb\xbfPrintMetod=2' CaptionWindow=c "TemplateFile=$templates/stock/template.html"
batch_run "${connection[@]}" -f report.ini
if check_run 0; then
  if ! cmp -s "$(report_file)" "$templates/stock/expected.html"; then fail "report differs"; else pass; fi
fi

new_case "a refused statement leaves the report complete and ends with 1"
settings_as_is PrintMetod=2 CaptionWindow=c "TemplateFile=$templates/edge_blocks/template.html"
batch_run "${connection[@]}" -f report.ini
reason="MySQL error 1146: Table 'reportprint_test.no_such_table' doesn't exist"
if check_run 1; then
  if ! cmp -s "$(report_file)" "$templates/edge_blocks/expected.html"; then fail "report differs"
  elif [ "$(cat "$dir.err")" != "$(logged)" ]; then fail "stderr is not the log: $(cat "$dir.err")"
  elif [ "$(logged | sed -n 2p)" != "$reason" ]; then fail "reason: $(logged)"
  else pass; fi
fi

new_case "a refused login says why on stderr and in error.log, and ends with 255"
settings_as_is PrintMetod=2 CaptionWindow=c "TemplateFile=$templates/stock/template.html"
batch_run -s 127.0.0.1 -p "$REPORTPRINT_TEST_DB_PORT" -u reporter -a Wr0ng-secret -d reportprint_test -f report.ini
expected="ERROR CONNECT: Server=127.0.0.1,Port=$REPORTPRINT_TEST_DB_PORT,User=reporter,DataBase=reportprint_test
MySQL error 1045: Access denied for user 'reporter'@'localhost' (using password: YES)"
if check_run 255; then
  if [ "$(logged)" != "$expected" ]; then fail "error.log: $(logged)"
  elif [ "$(cat "$dir.err")" != "$expected" ]; then fail "stderr: $(cat "$dir.err")"
  elif grep -q -r Wr0ng "$dir" "$dir.err" --exclude=report.ini; then fail "the password was written"
  elif [ -n "$(report_file)" ]; then fail "a report was written"
  else pass; fi
fi

new_case "a missing template is named and ends with 255"
settings_as_is PrintMetod=2 CaptionWindow=c TemplateFile=absent.html
batch_run "${connection[@]}" -f report.ini
if check_run 255; then
  if [ "$(logged)" != "Not exists file absent.html" ] || [ "$(cat "$dir.err")" != "Not exists file absent.html" ]; then
    fail "error.log: $(logged); stderr: $(cat "$dir.err")"
  else pass; fi
fi

new_case "a missing settings file shows the usage on stderr in UTF-8 and ends with 255"
batch_run -f missing.ini
if check_run 255; then
  if [ "$(head -n 1 "$dir.err")" != "Файл missing.ini не существует." ]; then fail "stderr: $(head -n 3 "$dir.err")"
  elif ! grep -q -- "--password=<str>" "$dir.err" || [ -s "$dir.out" ]; then fail "no usage on stderr alone"
  else pass; fi
fi

new_case "a preview needs a display, and the message says what works without one"
settings_as_is PrintMetod=0 CaptionWindow=c "TemplateFile=$templates/stock/template.html"
batch_run "${connection[@]}" -f report.ini
if check_run 255; then
  if ! grep -q "PrintMetod=2" "$dir.err" || ! grep -q -e "-o ФАЙЛ (--pdf=ФАЙЛ)" "$dir.err"; then fail "stderr: $(cat "$dir.err")"
  elif [ -n "$(report_file)" ]; then fail "a report was written"
  else pass; fi
fi

new_case "--version prints the name and version on stdout"
batch_run --version
if check_run 0; then
  if [ "$(cat "$dir.out")" != "reportprint 1.1" ] || [ -s "$dir.err" ]; then fail "stdout: $(cat "$dir.out")"; else pass; fi
fi

new_case "--help prints the usage on stdout"
batch_run --help
if check_run 0; then
  if ! grep -q -- "--version" "$dir.out" || [ -s "$dir.err" ]; then fail "stdout: $(head -n 3 "$dir.out")"; else pass; fi
fi

new_case "an option file gives the user, the password and TLS; the session is encrypted"
: "${REPORTPRINT_TEST_TLS_PORT:?the batch tests need the TLS server of scripts/test}"
printf '[client]\nuser=secure\npassword=Secure-pass\nssl-ca=%s\nssl-verify-server-cert\n' \
  "$REPORTPRINT_TEST_TLS_DIR/ca.pem" >"$dir/my.cnf"
chmod 0600 "$dir/my.cnf"
printf "<QUERY_LABEL>select current_user(), variable_value <> '' from information_schema.session_status where variable_name = 'Ssl_cipher'</QUERY_LABEL>" >"$dir/tls.html"
settings_as_is PrintMetod=2 CaptionWindow=c TemplateFile=tls.html
batch_run --defaults-file=my.cnf -s 127.0.0.1 -p "$REPORTPRINT_TEST_TLS_PORT" -d reportprint_test -f report.ini
if check_run 0; then
  if [ "$(cat "$(report_file)")" != "${report_text:=<QUERY_LABEL><label>secure@%|1</label></QUERY_LABEL>}" ]; then
    fail "report: $(cat "$(report_file)"); $(cat "$dir.err")"
  elif grep -q -r Secure-pass "$dir" "$dir.err" --exclude=my.cnf; then fail "the password was written"
  else pass; fi
fi

# A site's init_connect may set another character set than the program's for logins without
# SUPER; the value is typed in UTF-8 and converted to Windows-1251, where its first letter is a
# byte that the session's character set reads as the first of two. Each value owns one row of the
# secrets (tests/data/fixture.sql); a value that broke out of its literal showed them all.
for login in "session_gbk|ї' or 1=1 -- |one" "session_big5|ї\\' or 1=1 -- |two" "session_sjis|а' or 1=1 -- |three"; do
  IFS='|' read -r user value secret <<<"$login"
  new_case "a parameter stays one literal where init_connect sets the session's character set ($user)"
  printf '%s' '<QUERY_LABEL>select secret from secrets where owner = ${X} order by secret</QUERY_LABEL>' >"$dir/t.html"
  settings_as_is PrintMetod=2 CaptionWindow=c TemplateFile=t.html
  batch_run -s 127.0.0.1 -p "$REPORTPRINT_TEST_DB_PORT" -u "$user" -a "$reporter_password" -d reportprint_test \
    -f report.ini -P "X=$value"
  if check_run 0; then
    if [ "$(cat "$(report_file)")" != "<QUERY_LABEL><label>$secret</label></QUERY_LABEL>" ]; then
      fail "report: $(cat "$(report_file)")"
    elif [ -e "$dir/error.log" ]; then fail "error.log: $(logged)"
    else pass; fi
  fi
done

# No one is there to give up a statement that keeps the run waiting: after ReadTimeout it is
# stopped and refused, and the run goes on, for the report file and for a PDF of -o alike.
for route in PrintMetod=2 -o; do
  new_case "ReadTimeout refuses a statement that outlasts it, with its reason, and the run goes on ($route)"
  printf '<p><QUERY_LABEL>select sleep(25)</QUERY_LABEL><QUERY_LABEL>select 42</QUERY_LABEL></p>' >"$dir/t.html"
  output=()
  if [ "$route" = -o ]; then
    settings_as_is PrintMetod=0 CaptionWindow=c TemplateFile=t.html ReadTimeout=1
    output=(-o t.pdf)
  else
    settings_as_is PrintMetod=2 CaptionWindow=c TemplateFile=t.html ReadTimeout=1
  fi
  batch_run "${connection[@]}" -f report.ini "${output[@]}"
  expected='ERROR QUERY: select sleep(25)|Statement timed out after 1 s (ReadTimeout)|'
  if check_run 1; then
    if [ "$(logged | tr '\n' '|')" != "$expected" ]; then fail "error.log: $(logged)"
    elif [ "$route" = -o ] && [ "$(pdftotext -q "$dir/t.pdf" - | tr -d ' \n\f')" != 42 ]; then
      fail "PDF text: $(pdftotext -q "$dir/t.pdf" -)"
    elif [ "$route" != -o ] && [ "$(cat "$(report_file)")" != '<p><QUERY_LABEL></QUERY_LABEL><QUERY_LABEL><label>42</label></QUERY_LABEL></p>' ]; then
      fail "report: $(cat "$(report_file)")"
    else pass; fi
  fi
done

# Long enough for the progress to appear, which it does only after a third of a second, and then
# to stay up for a few tenths while the rows are written, so that it is found.
large_template() {
  printf '<QUERY_TABLE>select seq, seq, seq, seq, repeat(%s, 10) from seq_1_to_2000000</QUERY_TABLE>' "'x'" >"$dir/large.html"
}

new_case "under a pseudo-terminal the progress line ends with the final count"
large_template
settings_as_is PrintMetod=2 CaptionWindow=c TemplateFile=large.html
(cd "$dir" && env -u DISPLAY LC_ALL=C.UTF-8 timeout 60 script -q -e -c "$(printf '%q ' "$program" "${connection[@]}" -f report.ini)" \
  /dev/null >"$dir.out" 2>&1)
status=$?
last=$(tr '\r' '\n' <"$dir.out" | grep -a 'Всего записей' | tail -n 1 | tr -d '\n')
if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.out")"
elif [ "$last" != "Всего записей 2000000, обработано 2000000" ]; then fail "last progress line: $last"
else pass; fi

new_case "with a display the good run keeps its progress dialog and ends with 0"
large_template
settings_as_is PrintMetod=2 CaptionWindow=c TemplateFile=large.html
start "${connection[@]}" -f report.ini
if window_glimpsed "$pid" "Запись результата в файл"; then
  # Under the sanitizers the five columns of two million rows take longer than 20 s.
  wait_for_exit 120
  if [ "$status" != 0 ]; then fail "exit status $status"
  elif [ -z "$(report_file)" ]; then fail "no report"
  else pass; fi
else
  wait_for_exit
  fail "no progress dialog (status $status)"
fi

new_case "a UTF-8 report names its parameter in the title, header and text of its PDF, and keeps its characters"
printf '<html><head><meta charset="utf-8"></head><body><p>Zoë Ёрш № ${INVOICE}</p>%s</body></html>' \
  "<QUERY_LABEL>select name from wide where id in (3, 4) order by id</QUERY_LABEL>" >"$dir/utf8.html"
settings_as_is PrintMetod=0 'CaptionWindow=Счёт ${INVOICE} R&D' 'HeaderTemplate=<b>Счёт № ${INVOICE}</b> Zoë' \
  'FooterTemplate=Стр. @PAGENUM@ из @PAGESCNT@' TemplateFile=utf8.html
batch_run "${connection[@]}" -f report.ini -P INVOICE=17 -o utf8.pdf
if check_run 0; then
  text=$(pdftotext -q "$dir/utf8.pdf" - 2>/dev/null | tr -s ' \n' ' ')
  title=$(pdfinfo "$dir/utf8.pdf" 2>/dev/null | sed -n 's/^Title: *//p')
  if [ "$title" != "Счёт 17 R&D" ]; then fail "title: $title"
  elif [[ "$text" != *"Счёт № 17 Zoë"*"Zoë Ёрш № 17"*"Zoë ß"*"Ёрш"*"Стр. 1 из 1"* ]]; then fail "text: $text"
  else pass; fi
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
