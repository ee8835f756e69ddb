#!/usr/bin/env bash
# The real program with --defaults-file beside the MariaDB command-line client given the same
# file: the same refusals, for the same reasons, against the server without TLS and the one with.
set -u
program=$(realpath "$1")
templates=$(realpath "$(dirname "$0")/../data/templates")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
: "${REPORTPRINT_TEST_DB_PORT:?$(basename "$0") needs the test database of scripts/test}"
: "${REPORTPRINT_TEST_TLS_PORT:?$(basename "$0") needs the TLS server of scripts/test}"
plain_login="host=127.0.0.1
port=$REPORTPRINT_TEST_DB_PORT
user=reporter
password=$reporter_password
database=reportprint_test"
tls_login="host=127.0.0.1
port=$REPORTPRINT_TEST_TLS_PORT
user=secure
password=Secure-pass
database=reportprint_test"
# The README's example, less its login.
tls_check="ssl-ca=$REPORTPRINT_TEST_TLS_DIR/ca.pem
ssl-verify-server-cert"
no_tls_there="TLS/SSL error: SSL is required, but the server does not support it"

# run_both FILE: the program, generating the stock report with no display and nothing on its
# command line but the option file and the settings, and the client with the same file; sets
# $status, $client_status and $client_said (the client's first line on stderr).
run_both() {
  printf '%s\r\n' PrintMetod=2 CaptionWindow=c "TemplateFile=$templates/stock/template.html" >"$dir/report.ini"
  mkdir -p "$dir/temp"
  (cd "$dir" && exec env -u DISPLAY LC_ALL=C.UTF-8 timeout 30 "$program" "--defaults-file=$1" -f report.ini \
    >"$dir.out" 2>"$dir.err")
  status=$?
  (cd "$dir" && timeout 30 mariadb "--defaults-file=$1" -N -e "select variable_value from information_schema.session_status where variable_name = 'Ssl_cipher'" \
    >"$dir.client-out" 2>"$dir.client-err")
  client_status=$?
  client_said=$(head -n 1 "$dir.client-err")
}

report_file() { ls "$dir"/temp/*.html 2>/dev/null | head -n 1; }

new_case "the README's example refuses a server without TLS, as the client does"
printf '[client]\n%s\n%s\n' "$plain_login" "$tls_check" >"$dir/my.cnf"
run_both my.cnf
if [ "$status" != 255 ] || [ -n "$(report_file)" ]; then fail "exit status $status: $(cat "$dir.err")"
elif [ "$(logged)" != "ERROR CONNECT: Server=127.0.0.1,Port=$REPORTPRINT_TEST_DB_PORT,User=reporter,DataBase=reportprint_test
MySQL error 2026: $no_tls_there" ]; then fail "error.log: $(logged)"
elif [ "$client_status" != 1 ] || [ "$client_said" != "ERROR 2026 (HY000): $no_tls_there" ]; then
  fail "the client: $client_status, $client_said"
else pass; fi

new_case "the same check lets both in over TLS where the server speaks it"
printf '[client]\n%s\n%s\n' "$tls_login" "$tls_check" >"$dir/my.cnf"
run_both my.cnf
# The user "secure" may log in only over TLS.
if [ "$status" != 0 ] || [ -z "$(report_file)" ]; then fail "exit status $status: $(cat "$dir.err")"
elif [ "$client_status" != 0 ] || [ -z "$(cat "$dir.client-out")" ]; then fail "the client: $client_said"
else pass; fi

# The client reads a folder as an empty file and goes on with its built-in login, so it is
# compared only for the missing file.
mkdir "$dir/folder.cnf"
for file in missing.cnf folder.cnf; do
  new_case "$file as the defaults file refuses the run before any connection, in the client's words"
  run_both "$file"
  said="Could not open required defaults file: $dir/$file"
  if [ "$status" != 255 ]; then fail "exit status $status"
  elif [ "$(cat "$dir.err")" != "$said" ] || [ "$(logged)" != "$said" ]; then
    fail "stderr: $(cat "$dir.err"); error.log: $(logged)"
  elif [ "$file" = missing.cnf ] && { [ "$client_status" != 1 ] || [ "$client_said" != "$said" ]; }; then
    fail "the client: $client_status, $client_said"
  else pass; fi
done

new_case "a login the server refuses is named as the file gave it"
printf '[client]\nuser=root\n[reportprint]\n%s\npassword=Wr0ng-secret\n' "$plain_login" >"$dir/my.cnf"
run_both my.cnf
if [ "$status" != 255 ]; then fail "exit status $status"
elif [ "$(logged)" != "ERROR CONNECT: Server=127.0.0.1,Port=$REPORTPRINT_TEST_DB_PORT,User=reporter,DataBase=reportprint_test
MySQL error 1045: Access denied for user 'reporter'@'localhost' (using password: YES)" ]; then fail "error.log: $(logged)"
elif grep -q -r -e Wr0ng -e "$reporter_password" "$dir" "$dir.err" --exclude=my.cnf; then fail "a password was written"
else pass; fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
