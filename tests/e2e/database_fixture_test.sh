#!/usr/bin/env bash
# The private MariaDB server that scripts/test starts answers on its socket and its loopback port.
set -u
if [ -z "${REPORTPRINT_TEST_DB_SOCKET:-}" ] || [ -z "${REPORTPRINT_TEST_DB_PORT:-}" ]; then
  echo "FAIL: no test database server: run the tests through scripts/test, which starts one"
  exit 1
fi
socket_answer=$(mariadb --no-defaults --socket="$REPORTPRINT_TEST_DB_SOCKET" -uroot -N -e 'select 1' 2>&1)
tcp_answer=$(mariadb --no-defaults --protocol=tcp -h127.0.0.1 -P"$REPORTPRINT_TEST_DB_PORT" -uroot -N -e 'select 2' 2>&1)
if [ "$socket_answer" != 1 ] || [ "$tcp_answer" != 2 ]; then
  echo "FAIL: the test database server does not answer: socket '$socket_answer', tcp '$tcp_answer'"
  exit 1
fi
echo "1 passed, 0 failed"
