#!/usr/bin/env bash
# PDF speed and memory of reportprint --pdf on tables of 1,000, 5,000, 20,000 and 50,000 rows of 5
# columns, side by side with wkhtmltopdf and headless Chromium (--print-to-pdf) turning the same
# report file into a PDF, and the cost per page beside a plain Pango/Cairo loop that draws the
# same pages (bench/pango_cairo_pages.c).
#   reportprint: start -> PDF written -> exit, from the template: statement, report, layout, pages;
#   generate:    the same run with PrintMetod=2 (the report file only), to tell the PDF's own part;
#   wkhtmltopdf, Chromium: the report file of the generate run -> PDF.
# The contenders take turns in each round, and the median of the rounds is shown.
# With REPORTPRINT_BENCH_BASELINE naming another build of the program (an earlier version), it runs
# as one more contender, for figures before and after a change.
# Usage: bench/pdf_bench.sh [ROUNDS]   (3 when not given; REPORTPRINT_BENCH_BUILD names the build
# folder, build-bench when not set)
set -euo pipefail
rounds=${1:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROUNDS]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPRINT_BENCH_BUILD:-$root/build-bench}
baseline=${REPORTPRINT_BENCH_BASELINE:-}
sizes=(1000 5000 20000 50000)
caption='Остатки на складе'

# shellcheck source=../scripts/lib/packages.sh
source "$root/scripts/lib/packages.sh"
install_packages wkhtmltopdf chromium poppler-utils time libpango1.0-dev libcairo2-dev
# shellcheck source=../scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
# shellcheck source=../scripts/lib/printing.sh
source "$root/scripts/lib/printing.sh"
# shellcheck source=../scripts/lib/mariadb.sh
source "$root/scripts/lib/mariadb.sh"
# shellcheck source=lib/goods.sh
source "$root/bench/lib/goods.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-pdf-bench-XXXXXX")
trap 'stop_mariadb; stop_xvfb; rm -rf "$tmp"' EXIT

echo "Building..."
build_release_program "$build" "$tmp/build.log"
program=$build/reportprint
# The flags are meant to be split into words.
# shellcheck disable=SC2046
cc -O2 -o "$tmp/pango_cairo_pages" "$root/bench/pango_cairo_pages.c" $(pkg-config --cflags --libs pangocairo cairo-pdf)

start_goods_servers

work=$tmp/work
mkdir -p "$work/temp"
write_goods_reports "$work" "$caption" "${sizes[*]}" "0 2"
chromium_home=$tmp/chromium-home
mkdir -p "$chromium_home"

declare -A figures   # "contender size" -> space-separated figures of the rounds
declare -A broken=() # "contender size" -> what went wrong


# measure NAME SIZE COMMAND...: one run; the shell's clock gives the wall time, time the peak RSS
# (for Chromium that of its largest process, as getrusage reports the children).
measure() {
  local name=$1 n=$2 start end status=0
  shift 2
  start=${EPOCHREALTIME/[^0-9]/}
  /usr/bin/time -f '%M' -o "$tmp/peak" "$@" >"$tmp/out.log" 2>&1 || status=$?
  end=${EPOCHREALTIME/[^0-9]/}
  if [ "$status" != 0 ]; then
    broken[$name $n]="status $status: $(tail -n 2 "$tmp/out.log" | tr '\n' ' ')"
    return 1
  fi
  record "$name" "$n" "$(seconds_between "$start" "$end")"
  record "$name peak" "$n" "$(tail -n 1 "$tmp/peak")"
}

# reportprint NAME SETTINGS [ARGS...]: the program in the work folder; "localhost" goes through
# Connector/C's default socket, set here to the private one.
reportprint() {
  local name=$1 n=$2 settings=$3 binary=$program
  shift 3
  [ "$name" = baseline ] && binary=$baseline
  measure "$name" "$n" env -C "$work" "${isolated[@]}" HOME="$tmp" MYSQL_UNIX_PORT="$REPORTPRINT_TEST_DB_SOCKET" \
    timeout 900 "$binary" -s localhost -u root -d bench -f "$settings" "$@"
}

for round in $(seq "$rounds"); do
  echo "Round $round of $rounds..."
  for n in "${sizes[@]}"; do
    rm -f "$work"/temp/*.html "$tmp"/*.pdf
    reportprint generate "$n" "method2-$n.ini" || continue
    report=$(find "$work/temp" -maxdepth 1 -name '*.html' | head -n 1)
    if reportprint reportprint "$n" "method0-$n.ini" -o "$tmp/reportprint.pdf"; then
      record pages "$n" "$(pdf_pages "$tmp/reportprint.pdf")"
    fi
    if [ -n "$baseline" ] && reportprint baseline "$n" "method0-$n.ini" -o "$tmp/baseline.pdf"; then
      record "baseline pages" "$n" "$(pdf_pages "$tmp/baseline.pdf")"
    fi
    if measure wkhtmltopdf "$n" timeout 900 wkhtmltopdf -q "$report" "$tmp/wkhtmltopdf.pdf"; then
      record "wkhtmltopdf pages" "$n" "$(pdf_pages "$tmp/wkhtmltopdf.pdf")"
    fi
    if measure chromium "$n" "${isolated[@]}" HOME="$chromium_home" timeout 900 chromium --headless --no-sandbox \
        --disable-gpu --print-to-pdf="$tmp/chromium.pdf" "file://$report"; then
      record "chromium pages" "$n" "$(pdf_pages "$tmp/chromium.pdf")"
    fi
  done
done

take_medians

echo
echo "== reportprint --pdf, wkhtmltopdf and headless Chromium, 5-column cp1251 table, median of $rounds rounds"
echo "   seconds from start to exit, peak MiB; the peers turn the report file of a generate-only run into a PDF"
printf '%7s | %8s %6s %5s | %8s %6s %5s | %8s %6s %5s | %6s %6s\n' rows reportprnt MiB pages wkhtmltopdf MiB pages \
  chromium MiB pages "t/wk" "M/wk"
for n in "${sizes[@]}"; do
  printf '%7s | %8s %6s %5s | %8s %6s %5s | %8s %6s %5s | %6s %6s\n' "$n" \
    "$(fmt %.3f "$(get reportprint "$n")")" "$(mib "$(get "reportprint peak" "$n")")" "$(fmt %d "$(get pages "$n")")" \
    "$(fmt %.3f "$(get wkhtmltopdf "$n")")" "$(mib "$(get "wkhtmltopdf peak" "$n")")" \
    "$(fmt %d "$(get "wkhtmltopdf pages" "$n")")" \
    "$(fmt %.3f "$(get chromium "$n")")" "$(mib "$(get "chromium peak" "$n")")" "$(fmt %d "$(get "chromium pages" "$n")")" \
    "$(quotient "$(get reportprint "$n")" "$(get wkhtmltopdf "$n")")" \
    "$(quotient "$(get "reportprint peak" "$n")" "$(get "wkhtmltopdf peak" "$n")")"
done
echo "   t/wk, M/wk: reportprint's time and peak memory over wkhtmltopdf's (goals at 20,000 and 50,000 rows:"
echo "   time at most 0.50, memory at most 1.00). Chromium's memory is its largest process only."

if [ -n "$baseline" ]; then
  echo
  echo "== reportprint --pdf beside the baseline $baseline, median of $rounds rounds"
  printf '%7s | %9s %6s %5s | %9s %6s %5s | %6s\n' rows reportprnt MiB pages baseline MiB pages "t/base"
  for n in "${sizes[@]}"; do
    printf '%7s | %9s %6s %5s | %9s %6s %5s | %6s\n' "$n" \
      "$(fmt %.3f "$(get reportprint "$n")")" "$(mib "$(get "reportprint peak" "$n")")" "$(fmt %d "$(get pages "$n")")" \
      "$(fmt %.3f "$(get baseline "$n")")" "$(mib "$(get "baseline peak" "$n")")" \
      "$(fmt %d "$(get "baseline pages" "$n")")" "$(quotient "$(get reportprint "$n")" "$(get baseline "$n")")"
  done
fi

echo
echo "== The PDF's own cost per page: (--pdf run - generate-only run) / pages, beside a Pango/Cairo loop"
printf '%7s %9s %9s %10s %10s %7s\n' rows generate "pdf part" "ms/page" "loop ms/pg" ratio
for n in "${sizes[@]}"; do
  total=$(get reportprint "$n") generate=$(get generate "$n") pages=$(get pages "$n")
  [ -n "$total" ] && [ -n "$generate" ] && [ -n "$pages" ] || continue
  part=$(awk -v t="$total" -v g="$generate" 'BEGIN {printf "%.3f", t - g}')
  per_page=$(awk -v p="$part" -v n="$pages" 'BEGIN {printf "%.2f", p * 1000 / n}')
  # The loop draws as many rows on each page as the program did.
  loop=$("$tmp/pango_cairo_pages" "$n" "$(awk -v n="$n" -v p="$pages" 'BEGIN {printf "%d", (n + p - 1) / p}')" \
    "$tmp/loop.pdf")
  printf '%7s %9s %9s %10s %10s %7s\n' "$n" "$generate" "$part" "$per_page" "$loop" "$(quotient "$per_page" "$loop")"
done

exit_if_broken
