#!/usr/bin/env bash
# Generate-only speed and memory of reportprint, side by side with its peers:
#   1. a table of 1,000,000 rows against the mariadb client (--html, --html --quick), a plain
#      C loop over mysql_store_result and the wire floor (the client's tab-separated rows, read
#      row by row and thrown away), with an empty wx program for wxWidgets' and GTK's own memory;
#   2. a 100 MB template without blocks against cp.
# The contenders take turns in each round, and the median of the rounds is shown.
# Usage: bench/generate_bench.sh [ROUNDS]   (3 when not given; REPORTPRINT_BENCH_BUILD names the
# build folder, build-bench when not set)
set -euo pipefail
rounds=${1:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROUNDS]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPRINT_BENCH_BUILD:-$root/build-bench}
statement='select id, name, qty, price, note from rows1m'

# shellcheck source=../scripts/lib/packages.sh
source "$root/scripts/lib/packages.sh"
install_packages time
# shellcheck source=../scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
# shellcheck source=../scripts/lib/mariadb.sh
source "$root/scripts/lib/mariadb.sh"
# shellcheck source=lib/goods.sh
source "$root/bench/lib/goods.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-bench-XXXXXX")
trap 'stop_mariadb; stop_xvfb; rm -rf "$tmp"' EXIT

echo "Building..."
build_release_program "$build" "$tmp/build.log"
program=$build/reportprint
# The flags are meant to be split into words.
# shellcheck disable=SC2046
cc -O2 -o "$tmp/store_result_table" "$root/bench/store_result_table.c" $(pkg-config --cflags --libs libmariadb)
# shellcheck disable=SC2046
g++ -O2 -o "$tmp/empty_wx_app" "$root/bench/empty_wx_app.cpp" $(wx-config --cxxflags --libs core,base)

echo "Starting the servers and filling the table..."
start_xvfb
start_mariadb
# Every seventh name is Russian (cp1251 bytes of "Товар"), every fifth note NULL.
"${MARIADB_CLIENT[@]}" <<'SQL'
create database bench character set cp1251;
use bench;
create table rows1m (id int primary key, name varchar(40) not null, qty int not null,
                     price decimal(10,2) not null, note varchar(40) null) default charset=cp1251;
insert into rows1m
  select seq,
         if(seq % 7 = 0, concat(_cp1251 x'D2EEE2E0F020', seq), concat('item ', seq)),
         seq % 1000, (seq % 100000) / 100,
         if(seq % 5 = 0, null, concat('note ', seq % 97))
  from seq_1_to_1000000;
SQL

work=$tmp/work
mkdir -p "$work/temp"
printf 'PrintMetod=2\r\nCaptionWindow=bench\r\nTemplateFile=big.html\r\n' >"$work/big.ini"
printf 'PrintMetod=2\r\nCaptionWindow=bench\r\nTemplateFile=plain.html\r\n' >"$work/plain.ini"
head=$'<html><body>\n' tail=$'\n</body></html>\n'
printf "%s<QUERY_TABLE TableStatement='border=1'>%s</QUERY_TABLE>%s" "$head" "$statement" "$tail" \
  >"$work/big.html"
# Text only, CR LF lines with cp1251 bytes, and no "<Q" anywhere: nothing for the program to run.
lines=$(for i in $(seq 40); do
  printf '<p>%03d \xd1\xf2\xf0\xee\xea\xe0 \xee\xf2\xf7\xb8\xf2\xe0, plain text of the report</p>\r\n' "$i"
done)
{
  printf '<html><body>\r\n'
  { yes "$lines" || true; } | head -c 100000000
  printf '\r\n</body></html>\r\n'
} >"$work/plain.html"

declare -A seconds memory   # contender -> space-separated figures of the rounds
declare -A broken=()        # program runs that wrote no report

# measure NAME OUTPUT COMMAND...: one run, stdout into OUTPUT; the shell's clock gives the wall
# time in milliseconds (time's own is in hundredths), time the peak RSS.
measure() {
  local name=$1 output=$2 start end
  shift 2
  start=${EPOCHREALTIME/[^0-9]/}   # microseconds, whatever the locale's decimal sign
  /usr/bin/time -f '%M' -o "$tmp/time" "$@" >"$output" || true
  end=$(((${EPOCHREALTIME/[^0-9]/} - start) / 1000))
  seconds[$name]+="$(printf '%d.%03d' $((end / 1000)) $((end % 1000))) "
  memory[$name]+="$(tail -n 1 "$tmp/time") "
}

# run_program NAME SETTINGS: the program in generate-only mode; its report is left in $tmp/report.
run_program() {
  local name=$1 report
  rm -f "$work"/temp/*.html "$work/error.log" "$tmp/report"
  # "localhost" goes through Connector/C's default socket, set here to the private one,
  # so that every contender talks to the server the same way.
  measure "$name" /dev/null env -C "$work" MYSQL_UNIX_PORT="$REPORTPRINT_TEST_DB_SOCKET" timeout 900 \
    "$program" -s localhost -u root -d bench -f "$2"
  report=$(find "$work/temp" -maxdepth 1 -name '*.html' | head -n 1)
  if [ -z "$report" ]; then
    echo "ERROR: reportprint ($name) wrote no report in temp/." \
      "error.log: $(tail -n 1 "$work/error.log" 2>/dev/null || echo '(none)')" >&2
    broken[$name]=yes
  else
    mv "$report" "$tmp/report"
  fi
}

ratio() { quotient "$1" "$2" %.2fx; }

for round in $(seq "$rounds"); do
  echo "Round $round of $rounds..."
  run_program reportprint big.ini
  if [ "$round" -eq 1 ] && [ -f "$tmp/report" ]; then
    "$tmp/store_result_table" "$REPORTPRINT_TEST_DB_SOCKET" bench "$statement" >"$tmp/table"
    # The figures compare like with like only if the program wrote the same table.
    at=$(grep -bo -m 1 '<table border=1>' "$tmp/report" | head -n 1 | cut -d: -f1)
    tail -c +$((${at:-0} + 1)) "$tmp/report" | head -c "$(stat -c %s "$tmp/table")" |
      cmp -s - "$tmp/table" || echo "NOTE: the report does not hold the C loop's table." >&2
    rm -f "$tmp/table"
  fi
  measure "mariadb --html" "$tmp/out" "${MARIADB_CLIENT[@]}" --html -e "$statement" bench
  measure "mariadb --html --quick" "$tmp/out" "${MARIADB_CLIENT[@]}" --html --quick -e "$statement" bench
  measure "mariadb -N -B --quick" /dev/null "${MARIADB_CLIENT[@]}" -N -B --quick -e "$statement" bench
  measure "C loop (store_result)" "$tmp/out" \
    "$tmp/store_result_table" "$REPORTPRINT_TEST_DB_SOCKET" bench "$statement"
  measure "empty wx program" /dev/null "$tmp/empty_wx_app"
  run_program "reportprint copy" plain.ini
  measure "cp" /dev/null cp "$work/plain.html" "$tmp/copy"
  rm -f "$tmp/out" "$tmp/copy" "$tmp/report"
done

declare -A sec mem
for name in "${!seconds[@]}"; do
  sec[$name]=$(median "${seconds[$name]}")
  mem[$name]=$(mib "$(median "${memory[$name]}")" %.1f)
done
for name in "${!broken[@]}"; do
  sec[$name]='' mem[$name]=''
done
show() { printf '%-24s %9s %10s\n' "$1" "${sec[$1]:-n/a}" "${mem[$1]:-n/a}"; }
versus() {
  printf '  %-42s time %7s   memory %7s\n' "reportprint / $1" \
    "$(ratio "${sec[reportprint]}" "${sec[$1]}")" "$(ratio "${mem[reportprint]}" "${mem[$1]}")"
}

echo
echo "== 1. $statement: 1,000,000 rows to HTML, median of $rounds rounds"
echo "   (every contender over the server's socket)"
printf '%-24s %9s %10s\n' contender seconds "peak MiB"
for name in reportprint "mariadb --html" "mariadb --html --quick" "C loop (store_result)" \
    "mariadb -N -B --quick" "empty wx program"; do
  show "$name"
done
versus "mariadb --html"
versus "C loop (store_result)"
versus "mariadb --html --quick"
printf '  %-42s time %7s   (the wire floor; goal: at most 1.30x)\n' "reportprint / mariadb -N -B --quick" \
  "$(ratio "${sec[reportprint]}" "${sec[mariadb -N -B --quick]}")"
above=n/a
[ -n "${mem[reportprint]}" ] &&
  above=$(awk -v a="${mem[reportprint]}" -v b="${mem[empty wx program]}" 'BEGIN {printf "%.1f", a - b}')
printf '  memory above the empty wx program: reportprint %s MiB; mariadb --html uses %s MiB in all\n' \
  "$above" "${mem[mariadb --html]}"

echo
echo "== 2. Copy of a $(($(stat -c %s "$work/plain.html") / 1000000)) MB template without blocks," \
  "median of $rounds rounds"
printf '%-24s %9s %10s\n' contender seconds "peak MiB"
show "reportprint copy"
show cp
printf '  %-42s time %7s   (goal: at most 2.00x)\n' "reportprint / cp" \
  "$(ratio "${sec[reportprint copy]}" "${sec[cp]}")"
# How much of that is only the start of a GTK program.
[ -n "${sec[reportprint copy]}" ] &&
  printf '  %-42s %9.3f s\n' "reportprint copy minus empty wx program" \
    "$(awk -v a="${sec[reportprint copy]}" -v b="${sec[empty wx program]}" 'BEGIN {print a - b}')"

if [ ${#broken[@]} -gt 0 ]; then
  echo
  echo "ERROR: reportprint wrote no report in: ${!broken[*]}; those figures are n/a." >&2
  exit 1
fi
