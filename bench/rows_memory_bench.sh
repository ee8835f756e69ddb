#!/usr/bin/env bash
# Generate-only peak memory of a long table (PrintMetod=2, the 5-column goods table) at 100,000 and
# 1,000,000 rows: with the rows read as they are written it stays flat in the row count.
# Usage: bench/rows_memory_bench.sh [ROUNDS]   (1 when not given; REPORTPRINT_BENCH_BUILD names
# the build folder, build-bench when not set; REPORTPRINT_BENCH_BASELINE names another build of
# reportprint to measure beside it, such as one of an older commit)
set -euo pipefail
rounds=${1:-1}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROUNDS]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPRINT_BENCH_BUILD:-$root/build-bench}
sizes="100000 1000000"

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
declare -A program=([reportprint]=$build/reportprint)
contenders=(reportprint)
if [ -n "${REPORTPRINT_BENCH_BASELINE:-}" ]; then
  [ -x "$REPORTPRINT_BENCH_BASELINE" ] || { echo "ERROR: $REPORTPRINT_BENCH_BASELINE is no program" >&2; exit 2; }
  program[baseline]=$REPORTPRINT_BENCH_BASELINE
  contenders+=(baseline)
fi

echo "Starting the servers and filling the table..."
start_xvfb
start_mariadb
fill_goods_table 1000000
work=$tmp/work
mkdir -p "$work/temp"
write_goods_reports "$work" "Товары" "$sizes" 2

share_one_home
# run NAME ROWS: one generate-only run, its peak memory left in $tmp/peak; false without a report.
run() {
  rm -f "$work"/temp/*.html "$work/error.log"
  (cd "$work" && "${isolated[@]}" MYSQL_UNIX_PORT="$REPORTPRINT_TEST_DB_SOCKET" \
    /usr/bin/time -f '%M' -o "$tmp/peak" timeout 900 "${program[$1]}" -s localhost -u root -d bench \
    -f "method2-$2.ini" >/dev/null 2>"$tmp/stderr") &&
    [ -n "$(find "$work/temp" -maxdepth 1 -name '*.html')" ]
}
# The first run of a HOME fills its font caches, which took some 50 MB more than any later run.
run reportprint 100000 || true

declare -A figures=() broken=()
for round in $(seq "$rounds"); do
  echo "Round $round of $rounds..."
  for n in $sizes; do
    for name in "${contenders[@]}"; do
      if run "$name" "$n"; then
        record "$name" "$n" "$(tail -n 1 "$tmp/peak")"
      else
        broken[$name $n]="no report: $(tail -n 1 "$work/error.log" 2>/dev/null || tail -n 1 "$tmp/stderr")"
      fi
    done
  done
done

take_medians
echo
echo "== Generate-only peak RSS (MiB) of the goods table, median of $rounds round(s)"
printf '%-14s' contender
for n in $sizes; do printf ' %12s' "$n rows"; done
echo
for name in "${contenders[@]}"; do
  printf '%-14s' "$name"
  for n in $sizes; do printf ' %12s' "$(mib "$(get "$name" "$n")" %.1f)"; done
  echo
done
exit_if_broken
