#!/usr/bin/env bash
# The preview's first page and memory on tables of 5,000, 20,000 and 50,000 rows of 5 columns,
# against wkhtmltopdf turning the same report file into a whole PDF:
#   preview:     start -> first page drawn on screen (bench/page_shown.c watches the window's
#                pixels) -> Escape -> exit; the peak memory is that of the whole run;
#   wkhtmltopdf: the report file the preview run left in temp/ -> PDF.
# The contenders take turns in each round, and the median of the rounds is shown. With
# REPORTPRINT_BENCH_BASELINE naming another build of the program (an earlier version), it runs as
# a third contender, for figures before and after a change.
# Usage: bench/first_page_bench.sh [ROUNDS]   (3 when not given; REPORTPRINT_BENCH_BUILD names the
# build folder, build-bench when not set)
set -euo pipefail
rounds=${1:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROUNDS]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPRINT_BENCH_BUILD:-$root/build-bench}
baseline=${REPORTPRINT_BENCH_BASELINE:-}
sizes=(5000 20000 50000)
caption='Остатки на складе'
title_suffix=' (предварительный просмотр)'

# shellcheck source=../scripts/lib/packages.sh
source "$root/scripts/lib/packages.sh"
install_packages xdotool wkhtmltopdf time libx11-dev
# shellcheck source=../scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
# shellcheck source=../scripts/lib/mariadb.sh
source "$root/scripts/lib/mariadb.sh"
# shellcheck source=lib/goods.sh
source "$root/bench/lib/goods.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-first-page-bench-XXXXXX")
timer=
trap 'if [ -n "$timer" ]; then pkill -P "$timer" 2>/dev/null || true; fi; stop_mariadb; stop_xvfb; rm -rf "$tmp"' EXIT

contenders=(reportprint)
declare -A program=([reportprint]=$build/reportprint)
build_contenders "$build" "$baseline"

start_goods_servers
sources=$tmp/sources
mkdir -p "$sources"
write_goods_reports "$sources" "$caption" "${sizes[*]}" 0

declare -A figures   # "contender size" -> space-separated figures of the rounds
declare -A broken=() # "contender size" -> what went wrong

share_one_home

# preview CONTENDER ROWS: one preview run in a folder of its own, its report left as $tmp/report-ROWS.html.
preview() {
  local name=$1 n=$2 report
  preview_first_page "$name" "method0-$n.ini" "$name $n" || return 0
  record "$name" "$n" "$(seconds_between "$preview_started" "$preview_drawn")"
  record "$name exit" "$n" "$(seconds_between "$preview_started" "$preview_ended")"
  record "$name peak" "$n" "$(tail -n 1 "$tmp/run/peak")"
  report=$(find "$tmp/run/temp" -maxdepth 1 -name '*.html' | head -n 1)
  [ -n "$report" ] && mv "$report" "$tmp/report-$n.html"
}

wkhtmltopdf_run() {
  local n=$1 start end status=0
  [ -f "$tmp/report-$n.html" ] || { broken[wkhtmltopdf $n]="no report file"; return 0; }
  start=${EPOCHREALTIME/[^0-9]/}
  "${isolated[@]}" /usr/bin/time -f '%M' -o "$tmp/wk-peak" timeout 900 \
    wkhtmltopdf -q "$tmp/report-$n.html" "$tmp/wk.pdf" >"$tmp/wk.log" 2>&1 || status=$?
  end=${EPOCHREALTIME/[^0-9]/}
  if [ "$status" != 0 ]; then
    broken[wkhtmltopdf $n]="status $status: $(tail -n 2 "$tmp/wk.log" | tr '\n' ' ')"
    return 0
  fi
  record wkhtmltopdf "$n" "$(seconds_between "$start" "$end")"
  record "wkhtmltopdf peak" "$n" "$(tail -n 1 "$tmp/wk-peak")"
}

for round in $(seq "$rounds"); do
  echo "Round $round of $rounds..."
  for n in "${sizes[@]}"; do
    for name in "${contenders[@]}"; do
      preview "$name" "$n"
    done
    wkhtmltopdf_run "$n"
  done
done

take_medians
# KiB per row between the smallest and the largest table.
per_row() {
  awk -v a="$(get "$1" "${sizes[0]}")" -v b="$(get "$1" "${sizes[-1]}")" -v n="$((sizes[-1] - sizes[0]))" \
    'BEGIN {if (a == "" || b == "") print "n/a"; else printf "%.2f", (b - a) / n}'
}

echo
echo "== Preview to its first page drawn, and wkhtmltopdf's whole PDF of the same report; median of $rounds rounds"
echo "   seconds from start (exit: after Escape once drawn), peak MiB of the whole run"
for name in "${contenders[@]}"; do
  printf '%-12s %7s | %7s %7s %6s | %8s %6s | %7s %6s\n' "$name" rows drawn exit MiB wkhtmltopdf MiB "t/wk" "M/wk"
  for n in "${sizes[@]}"; do
    printf '%-12s %7s | %7s %7s %6s | %8s %6s | %7s %6s\n' '' "$n" \
      "$(fmt %.3f "$(get "$name" "$n")")" "$(fmt %.3f "$(get "$name exit" "$n")")" "$(mib "$(get "$name peak" "$n")")" \
      "$(fmt %.3f "$(get wkhtmltopdf "$n")")" "$(mib "$(get "wkhtmltopdf peak" "$n")")" \
      "$(quotient "$(get "$name" "$n")" "$(get wkhtmltopdf "$n")")" \
      "$(quotient "$(get "$name peak" "$n")" "$(get "wkhtmltopdf peak" "$n")")"
  done
  echo "   memory per row from ${sizes[0]} to ${sizes[-1]} rows: $(per_row "$name peak") KiB" \
    "(wkhtmltopdf $(per_row "wkhtmltopdf peak") KiB)"
done
echo "   t/wk: time to the first page over wkhtmltopdf's time (goal: at most 0.15 at every size);"
echo "   M/wk: peak memory over wkhtmltopdf's (goal: at most 1.00)"

exit_if_broken
