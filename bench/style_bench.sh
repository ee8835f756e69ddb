#!/usr/bin/env bash
# What a <style> costs the pages: tables of 20,000 and 50,000 rows of 5 columns written as a PDF
# with -o, in three looks of one report:
#   plain:  the block's table (class=data) and no style sheet;
#   styled: the same template with a <style> in its head: collapsed cell borders, padding, zebra
#           rows and a right-aligned quantity column, all by rules on table.data;
#   attrs:  the nearest look in HTML attributes only: border=1 cellspacing=0 cellpadding=2,
#           align=right, and bgcolor on alternate rows written by the statement (a label of <tr>
#           rows: a table block gives every row the same attributes).
# For plain and styled it also takes the preview's first page drawn on screen, as
# first_page_bench.sh does (bench/page_shown.c watches the window's pixels).
# The looks take turns in each round, each round starting with the next one, and the median of
# the rounds is shown. With REPORTPRINT_BENCH_BASELINE naming another build of the program (an
# earlier version), it runs every look too, for figures before and after a change.
# Usage: bench/style_bench.sh [ROUNDS]   (3 when not given; REPORTPRINT_BENCH_BUILD names the
# build folder, build-bench when not set)
set -euo pipefail
rounds=${1:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROUNDS]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPRINT_BENCH_BUILD:-$root/build-bench}
baseline=${REPORTPRINT_BENCH_BASELINE:-}
sizes=(20000 50000)
looks=(plain styled attrs)
caption='Остатки на складе'
title_suffix=' (предварительный просмотр)'
zebra='#eef3ff'

# shellcheck source=../scripts/lib/packages.sh
source "$root/scripts/lib/packages.sh"
install_packages xdotool poppler-utils time libx11-dev
# shellcheck source=../scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"
# shellcheck source=../scripts/lib/printing.sh
source "$root/scripts/lib/printing.sh"
# shellcheck source=../scripts/lib/mariadb.sh
source "$root/scripts/lib/mariadb.sh"
# shellcheck source=lib/goods.sh
source "$root/bench/lib/goods.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/reportprint-style-bench-XXXXXX")
timer=
trap 'if [ -n "$timer" ]; then pkill -P "$timer" 2>/dev/null || true; fi; stop_mariadb; stop_xvfb; rm -rf "$tmp"' EXIT

contenders=(reportprint)
declare -A program=([reportprint]=$build/reportprint)
build_contenders "$build" "$baseline"

start_goods_servers

# write_look_reports FOLDER: LOOK-N.html and LOOK-N.ini for every look and size, in cp1251; the
# settings are those of the other benches' reports (PrintMetod=0, a header and a footer).
write_look_reports() {
  local folder=$1 n look head_extra body
  local style='
<style>
table.data { border-collapse: collapse }
table.data td, table.data th { border: 1px solid #999; padding: 2px 4px }
table.data tr:nth-child(even) { background-color: '$zebra' }
table.data td:nth-child(3) { text-align: right }
</style>'
  for n in "${sizes[@]}"; do
    for look in "${looks[@]}"; do
      head_extra=''
      [ "$look" = styled ] && head_extra=$style
      # The captions are five cells before the first row, as the block writes them, so the first
      # row is the table's sixth child and the zebra falls on the odd ids: attrs shades the same.
      body="<QUERY_TABLE TableStatement='class=data' NameFields='Код|Наименование|Кол-во|Цена|Примечание'>select id, name, qty, price, note from goods order by id limit $n</QUERY_TABLE>"
      # The label writes <br> between its rows, which wxHtml would put into the row before's last
      # cell: every row but the last opens a comment that the next one closes around it.
      [ "$look" = attrs ] && body="<table border=1 cellspacing=0 cellpadding=2>
<tr><td>Код</td><td>Наименование</td><td align=right>Кол-во</td><td>Цена</td><td>Примечание</td></tr>
<QUERY_LABEL>select concat(if(id = 1, '', '-->'), '<tr', if(id % 2 = 1, ' bgcolor=$zebra', ''), '><td>', id, '<\/td><td>', name, '<\/td><td align=right>', qty, '<\/td><td>', price, '<\/td><td>', coalesce(note, ''), '<\/td><\/tr>', if(id = $n, '', '<!--')) from goods order by id limit $n</QUERY_LABEL>
</table>"
      iconv -f utf-8 -t cp1251 >"$folder/$look-$n.html" <<HTML
<html><head>
<meta http-equiv="Content-Type" content="text/html; charset=windows-1251">
<title>$caption</title>$head_extra</head><body>
<h3>$caption</h3>
$body
</body></html>
HTML
      printf '%s\r\n' "PrintMetod=0" "CaptionWindow=$caption" \
        "HeaderTemplate=<b>$caption</b>, страница @PAGENUM@ из @PAGESCNT@" \
        "FooterTemplate=<i>Страница @PAGENUM@ / @PAGESCNT@</i>" "TemplateFile=$look-$n.html" |
        iconv -f utf-8 -t cp1251 >"$folder/$look-$n.ini"
    done
  done
}

sources=$tmp/sources
mkdir -p "$sources"
write_look_reports "$sources"

declare -A figures   # "contender look size" -> space-separated figures of the rounds
declare -A broken=() # "contender look size" -> what went wrong

share_one_home

# zebra_pixels PDF: how many pixels of the zebra colour its last page shows at 30 dpi, to tell
# that the rules reached the end of the table.
zebra_pixels() {
  local pages header
  pages=$(pdf_pages "$1")
  [ -n "$pages" ] || return 0
  pdftoppm -r 30 -f "$pages" -l "$pages" -singlefile "$1" "$tmp/last" || return 0
  header=$(head -n 3 "$tmp/last.ppm" | wc -c)
  tail -c +$((header + 1)) "$tmp/last.ppm" | od -An -v -tx1 -w3 |
    grep -c " ${zebra:1:2} ${zebra:3:2} ${zebra:5:2}" || true
}

# pdf_run CONTENDER LOOK ROWS: one -o run in the work folder; the shell's clock gives the wall
# time, time the peak RSS. "localhost" goes through Connector/C's default socket, set here to the
# private one.
pdf_run() {
  local name=$1 look=$2 n=$3 start end status=0 work=$tmp/work
  rm -rf "$work" "$tmp/out.pdf"
  mkdir -p "$work/temp"
  cp "$sources"/* "$work/"
  start=${EPOCHREALTIME/[^0-9]/}
  env -C "$work" "${isolated[@]}" MYSQL_UNIX_PORT="$REPORTPRINT_TEST_DB_SOCKET" /usr/bin/time -f '%M' \
    -o "$tmp/peak" timeout 900 "${program[$name]}" -s localhost -u root -d bench -f "$look-$n.ini" \
    -o "$tmp/out.pdf" >"$tmp/out.log" 2>&1 || status=$?
  end=${EPOCHREALTIME/[^0-9]/}
  if [ "$status" != 0 ]; then
    broken[$name $look $n]="-o status $status: $(tail -n 2 "$tmp/out.log" | tr '\n' ' ')"
    return 0
  fi
  record "$name $look" "$n" "$(seconds_between "$start" "$end")"
  record "$name $look peak" "$n" "$(tail -n 1 "$tmp/peak")"
  record "$name $look pages" "$n" "$(pdf_pages "$tmp/out.pdf")"
  [ -n "${figures[$name $look zebra $n]:-}" ] || record "$name $look zebra" "$n" "$(zebra_pixels "$tmp/out.pdf")"
}

# preview CONTENDER LOOK ROWS: start -> first page drawn on screen -> Escape -> exit; the peak
# memory is that of the whole run.
preview() {
  local name=$1 look=$2 n=$3
  preview_first_page "$name" "$look-$n.ini" "$name $look preview $n" || return 0
  record "$name $look preview" "$n" "$(seconds_between "$preview_started" "$preview_drawn")"
  record "$name $look preview peak" "$n" "$(tail -n 1 "$tmp/run/peak")"
}

for round in $(seq "$rounds"); do
  echo "Round $round of $rounds..."
  # Each round starts with the next look, so that none always runs first on a cold cache.
  turn=("${looks[@]:$(((round - 1) % ${#looks[@]}))}" "${looks[@]:0:$(((round - 1) % ${#looks[@]}))}")
  for n in "${sizes[@]}"; do
    for name in "${contenders[@]}"; do
      for look in "${turn[@]}"; do pdf_run "$name" "$look" "$n"; done
      for look in "${turn[@]}"; do [ "$look" = attrs ] || preview "$name" "$look" "$n"; done
    done
  done
done

take_medians

echo
echo "== -o PDF of plain, styled (<style>) and attrs (HTML attributes) tables, 5-column cp1251 table,"
echo "   median of $rounds rounds: seconds from start to exit, peak MiB, pages"
for name in "${contenders[@]}"; do
  printf '%-11s %6s | %7s %5s %5s | %7s %5s %5s | %7s %5s %5s | %9s %9s %6s\n' "$name" rows plain MiB pages \
    styled MiB pages attrs MiB pages "t s/p" "M s/p" "t a/p"
  for n in "${sizes[@]}"; do
    row=()
    for look in "${looks[@]}"; do
      row+=("$(fmt %.3f "$(get "$name $look" "$n")")" "$(mib "$(get "$name $look peak" "$n")")"
            "$(fmt %d "$(get "$name $look pages" "$n")")")
    done
    printf '%-11s %6s | %7s %5s %5s | %7s %5s %5s | %7s %5s %5s | %4s/1.20 %4s/1.10 %6s\n' '' "$n" "${row[@]}" \
      "$(quotient "$(get "$name styled" "$n")" "$(get "$name plain" "$n")")" \
      "$(quotient "$(get "$name styled peak" "$n")" "$(get "$name plain peak" "$n")")" \
      "$(quotient "$(get "$name attrs" "$n")" "$(get "$name plain" "$n")")"
  done
  for n in "${sizes[@]}"; do
    printf '%-11s %6s   zebra pixels on the last page at 30 dpi: plain %s, styled %s, attrs %s\n' '' "$n" \
      "$(get "$name plain zebra" "$n")" "$(get "$name styled zebra" "$n")" "$(get "$name attrs zebra" "$n")"
  done
done
echo "   t s/p, M s/p: styled over plain in time and peak memory, beside the goals (at most 1.20 and 1.10);"
echo "   t a/p: attrs over plain in time. No zebra pixels on styled's last page: the rules stopped short."

echo
echo "== Preview to its first page drawn, plain and styled, median of $rounds rounds: seconds, peak MiB"
for name in "${contenders[@]}"; do
  printf '%-11s %6s | %7s %5s | %7s %5s | %6s %6s\n' "$name" rows plain MiB styled MiB "t s/p" "M s/p"
  for n in "${sizes[@]}"; do
    printf '%-11s %6s | %7s %5s | %7s %5s | %6s %6s\n' '' "$n" \
      "$(fmt %.3f "$(get "$name plain preview" "$n")")" "$(mib "$(get "$name plain preview peak" "$n")")" \
      "$(fmt %.3f "$(get "$name styled preview" "$n")")" "$(mib "$(get "$name styled preview peak" "$n")")" \
      "$(quotient "$(get "$name styled preview" "$n")" "$(get "$name plain preview" "$n")")" \
      "$(quotient "$(get "$name styled preview peak" "$n")" "$(get "$name plain preview peak" "$n")")"
  done
done

exit_if_broken
