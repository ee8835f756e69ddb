#!/usr/bin/env bash
# Runs the real program as a user would, under the X server named by DISPLAY: finds its windows
# through the X server, answers them with the keyboard, and checks exit statuses and files.
set -u
program=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"

new_case "no arguments in an empty folder"
start
answered_run
expect 1

new_case "help shows the usage box and ends with 0"
start --help
answered_run
expect 1 '' 0

new_case "an empty settings path ends at once"
start -f ""
answered_run 5
expect 0

new_case "a missing caption and a missing template add their lines to error.log"
printf 'old entry\r\nedited by hand' >"$dir/error.log"
printf 'PrintMetod=2\r\nTemplateFile=absent.html\r\n' >"$dir/report.ini"
start -f report.ini
answered_run 5
expect 0 'report.ini|error.log'
added=$(tail -c +26 "$dir/error.log")
if [ "$(head -c 25 "$dir/error.log" | od -An -tx1)" != "$(printf 'old entry\r\nedited by hand' | od -An -tx1)" ]; then
  fail "the old bytes changed"
elif ! [[ "$added" =~ ^${timestamp}"NOT EXISTS PARAMETER CaptionWindow INTO FILE report.ini"$'\n'${timestamp}"Not exists file absent.html"$ ]]; then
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

new_case "the password is hidden while the box of a command-line error is open"
start -a 's3cr3t-pass' --bogus -f missing.ini
wait_for_window 20 && cmdline=$(tr '\0' ' ' <"/proc/$pid/cmdline")
answered_run
if [[ "$cmdline" == *s3cr3t* ]]; then fail "the process list shows: $cmdline"
elif [[ "$cmdline" != *"-a xxxxxxxxxxx --bogus -f missing.ini"* ]]; then fail "other arguments changed: $cmdline"
else pass; fi

new_case "Windows-1251 bytes of an argument reach the log under a UTF-8 locale"
name=$'\xce\xf2\xf7\xb8\xf2.ini'
printf 'TemplateFile=absent.html\n' >"$dir/$name"
LC_ALL=C.UTF-8 start -f "$name"
answered_run 5
expect 0 "$name|error.log"
expected=$(printf 'NOT EXISTS PARAMETER CaptionWindow INTO FILE %s' "$name" | od -An -tx1 | tr -d ' \n')
got=$(head -n 1 "$dir/error.log" | tail -c +27 | head -c -1 | od -An -tx1 | tr -d ' \n')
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
