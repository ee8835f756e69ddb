# A private MariaDB server on a data folder of its own, reachable on 127.0.0.1 at a free port and
# on a socket in that folder. Nothing of a server already on the machine is touched.
# Source this file, then: start_mariadb (exports REPORTPRINT_TEST_DB_SOCKET, _PORT, _DIR, and
# sets MARIADB_CLIENT, the command line of the client as root in Windows-1251), stop_mariadb.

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

start_mariadb() {
  local dir port user_option=()
  dir=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-mariadb-XXXXXX")
  port=$(free_port)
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
    "${user_option[@]}" >/dev/null 2>&1 &
  MARIADB_PID=$!
  for _ in $(seq 300); do
    if mariadb-admin --no-defaults --socket="$dir/sock" -uroot ping >/dev/null 2>&1; then
      export REPORTPRINT_TEST_DB_DIR=$dir REPORTPRINT_TEST_DB_SOCKET=$dir/sock REPORTPRINT_TEST_DB_PORT=$port
      MARIADB_CLIENT=(mariadb --no-defaults --socket="$dir/sock" -uroot --default-character-set=cp1251)
      return 0
    fi
    kill -0 "$MARIADB_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "mariadbd did not start:" >&2
  cat "$dir/error.log" >&2
  return 1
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
