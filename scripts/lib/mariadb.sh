# A private MariaDB server on a data folder of its own, reachable on 127.0.0.1 at a free port and
# on a socket in that folder. Nothing of a server already on the machine is touched.
# Source this file, then: start_mariadb (exports REPORTPRINT_TEST_DB_SOCKET, _PORT, _DIR, and
# sets MARIADB_CLIENT, the command line of the client as root in Windows-1251), stop_mariadb;
# start_tls_mariadb and stop_tls_mariadb for a second one that speaks TLS.

free_port() {
  local port
  for _ in $(seq 200); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# launch_mariadb DIR PORT [MARIADBD OPTIONS...]: installs a data folder in DIR and starts a server
# on it, listening on 127.0.0.1:PORT and DIR/sock; sets LAUNCHED_PID once it answers.
launch_mariadb() {
  local dir=$1 port=$2 user_option=()
  shift 2
  [ "$(id -u)" -eq 0 ] && user_option=(--user=root)
  # --force: a machine whose own host name does not resolve still gets its grant tables.
  if ! mariadb-install-db --no-defaults --force --datadir="$dir/data" --auth-root-authentication-method=normal \
      "${user_option[@]}" >"$dir/install.log" 2>&1; then
    echo "mariadb-install-db failed:" >&2
    cat "$dir/install.log" >&2
    return 1
  fi
  mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/sock" --port="$port" \
    --bind-address=127.0.0.1 --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log" \
    "${user_option[@]}" "$@" >/dev/null 2>&1 &
  LAUNCHED_PID=$!
  for _ in $(seq 300); do
    mariadb-admin --no-defaults --socket="$dir/sock" -uroot ping >/dev/null 2>&1 && return 0
    kill -0 "$LAUNCHED_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "mariadbd did not start:" >&2
  cat "$dir/error.log" >&2
  return 1
}

start_mariadb() {
  local dir port
  dir=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-mariadb-XXXXXX")
  port=$(free_port)
  launch_mariadb "$dir" "$port" || return 1
  MARIADB_PID=$LAUNCHED_PID
  export REPORTPRINT_TEST_DB_DIR=$dir REPORTPRINT_TEST_DB_SOCKET=$dir/sock REPORTPRINT_TEST_DB_PORT=$port
  MARIADB_CLIENT=(mariadb --no-defaults --socket="$dir/sock" -uroot --default-character-set=cp1251)
}

# start_tls_mariadb FIXTURE: a second private server that speaks TLS, with a certificate for
# 127.0.0.1 from a test CA made here, the fixture loaded, and the user "secure" (password
# "Secure-pass"), who may log in only over TLS. Exports REPORTPRINT_TEST_TLS_PORT and
# REPORTPRINT_TEST_TLS_DIR, which holds ca.pem, and other-ca.pem of a CA that signed nothing here.
start_tls_mariadb() {
  local dir port
  dir=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-mariadb-tls-XXXXXX")
  port=$(free_port)
  if ! (cd "$dir" &&
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=reportprint test CA" \
          -keyout ca-key.pem -out ca.pem &&
        openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server-key.pem -out server.csr &&
        printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >server.ext &&
        openssl x509 -req -days 2 -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial \
          -extfile server.ext -out server.pem &&
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=another CA" \
          -keyout other-ca-key.pem -out other-ca.pem) >"$dir/openssl.log" 2>&1; then
    echo "the test certificates could not be made:" >&2
    cat "$dir/openssl.log" >&2
    return 1
  fi
  launch_mariadb "$dir" "$port" --ssl-ca="$dir/ca.pem" --ssl-cert="$dir/server.pem" \
    --ssl-key="$dir/server-key.pem" || return 1
  TLS_MARIADB_PID=$LAUNCHED_PID
  export REPORTPRINT_TEST_TLS_DIR=$dir REPORTPRINT_TEST_TLS_PORT=$port
  local client=(mariadb --no-defaults --socket="$dir/sock" -uroot --default-character-set=cp1251)
  "${client[@]}" <"$1" || return 1
  "${client[@]}" -e "CREATE USER 'secure'@'%' IDENTIFIED BY 'Secure-pass' REQUIRE SSL;
                     GRANT SELECT ON reportprint_test.* TO 'secure'@'%'"
}

stop_tls_mariadb() {
  if [ -n "${TLS_MARIADB_PID:-}" ]; then
    kill "$TLS_MARIADB_PID" 2>/dev/null || true
    wait "$TLS_MARIADB_PID" 2>/dev/null || true
    TLS_MARIADB_PID=
  fi
  if [ -n "${REPORTPRINT_TEST_TLS_DIR:-}" ]; then
    rm -rf "$REPORTPRINT_TEST_TLS_DIR"
    REPORTPRINT_TEST_TLS_DIR=
  fi
}

stop_mariadb() {
  if [ -n "${MARIADB_PID:-}" ]; then
    kill "$MARIADB_PID" 2>/dev/null || true
    wait "$MARIADB_PID" 2>/dev/null || true
    MARIADB_PID=
  fi
  if [ -n "${REPORTPRINT_TEST_DB_DIR:-}" ]; then
    rm -rf "$REPORTPRINT_TEST_DB_DIR"
    REPORTPRINT_TEST_DB_DIR=
  fi
}
