#!/usr/bin/env bash
# Previews and prints real reports of the test database as a user would: the preview window is
# found and closed through the X server, the GTK printer dialog is answered with "Print to File",
# and the PDF is read back with pdfinfo and pdftotext.
# Arguments: the program, and a folder for the screenshots (kept as test artifacts).
set -u
program=$(realpath "$1")
artifacts=${2:-}
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database
[ -n "$artifacts" ] && mkdir -p "$artifacts"
title_suffix=' (предварительный просмотр)'

# report SETTINGS: report.ini from the given lines plus the template stock.html, and a temp folder.
report() { settings "$@" "TemplateFile=stock.html"; }

stock_template() {
  in_cp1251 stock.html <<'HTML'
<html><head><title>Склад</title></head><body>
<h3>Остатки на складе</h3>
<QUERY_TABLE TableStatement='border=1' NameFields='Код|Наименование|Кол-во|Цена' ParamFields='||align=right|align=right'>select id, name, qty, price from stock order by id</QUERY_TABLE>
</body></html>
HTML
}

# long_template ROWS: a table of ROWS numbered rows, "строка 1" to "строка ROWS".
long_template() {
  in_cp1251 stock.html <<HTML
<html><body><QUERY_TABLE TableStatement='border=1'>select seq, concat('строка ', seq) from seq_1_to_$1</QUERY_TABLE></body></html>
HTML
}

# answer_printer: answers the printer dialog of the program with "Print to File" and the default
# file, output.pdf in the case's folder (HOME and the working folder both).
answer_printer() {
  local w
  w=$(window_named "$pid" Print) || { fail "no printer dialog"; return 1; }
  print_to_file "$pid" "$w"
}

# printed_page PAGE, printed_pages: the text of one page, and the page count, of the printed PDF.
printed_page() { page_text "$dir/output.pdf" "$1"; }
printed_pages() { pdf_pages "$dir/output.pdf"; }

run_printer() { HOME=$dir start "$@"; }

new_case "a preview opens with its caption, shows the report file and ends with 0 on Escape"
stock_template
report PrintMetod=0 "CaptionWindow=Остатки" "HeaderTemplate=<b>@PAGENUM@ / @PAGESCNT@</b>" \
  "FooterTemplate=Страница @PAGENUM@ из @PAGESCNT@"
start "${connection[@]}" -f report.ini
if w=$(window_named "$pid" "Остатки${title_suffix}"); then
  [ -n "$artifacts" ] && picture_of_page "$w" "$artifacts/preview-first-page.png"
  geometry=$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: //p')
  press_until_gone "$pid" "$w" Escape
  wait_for_exit
  if [ "$status" != 0 ]; then fail "exit status $status"
  elif [ "$geometry" != 650x500 ]; then fail "window of $geometry"
  elif [ "$(ls "$dir/temp" | grep -c '\.html$')" != 1 ]; then fail "report files: $(ls "$dir/temp")"
  else pass; fi
else
  wait_for_exit
  fail "no preview window (status $status): $(head -c 300 "$dir.err")"
fi

new_case "a preview from memory writes no report file; an empty caption leaves the suffix alone"
stock_template
report PrintMetod=0 "CaptionWindow=" NotCreateTempFile=1
start "${connection[@]}" -f report.ini
if w=$(window_named "$pid" "$title_suffix"); then
  press_until_gone "$pid" "$w" Escape
  wait_for_exit
  if [ "$status" != 0 ]; then fail "exit status $status"
  elif [ -n "$(ls -A "$dir/temp")" ]; then fail "report files: $(ls "$dir/temp")"
  else pass; fi
else
  wait_for_exit
  fail "no preview window named with the suffix alone: $(for w in $(windows_of "$pid"); do xdotool getwindowname "$w"; done)"
fi

# Every page: the header in bold with both numbers, a placeholder written twice, two misspelt ones
# that stay as written; the footer with the Russian words around the numbers.
print_case() {
  local rows=$1
  shift
  long_template "$rows"
  report PrintMetod=1 "CaptionWindow=Длинный отчёт" \
    "HeaderTemplate=<b>@PAGENUM@ / @PAGESCNT@</b> (@PAGENUM@) @PAGENUN@ @PAGECNT@" \
    "FooterTemplate=<i>Страница @PAGENUM@ из @PAGESCNT@</i>" "$@"
  run_printer "${connection[@]}" -f report.ini
  answer_printer
}

check_long_print() {
  local rows=$1 count page text missing=0 n
  count=$(printed_pages)
  if [ "$status" != 0 ]; then fail "exit status $status"; return; fi
  if [ -z "$count" ] || [ "$count" -lt 2 ]; then fail "pages: '$count' $(head -c 300 "$dir.err")"; return; fi
  for ((page = 1; page <= count; page++)); do
    text=$(printed_page "$page")
    if ! grep -q "^ *$page / $count ($page) @PAGENUN@ @PAGECNT@" <<<"$text"; then fail "header of page $page: $(head -3 <<<"$text")"; return; fi
    if ! grep -q "Страница $page из $count" <<<"$text"; then fail "footer of page $page"; return; fi
  done
  text=$(pdftotext -q -layout "$dir/output.pdf" -)
  for ((n = 1; n <= rows; n++)); do
    grep -q "строка $n\$" <<<"$text" || missing=$((missing + 1))
  done
  if [ "$missing" != 0 ]; then fail "$missing of $rows rows missing"; return; fi
  pass
}

new_case "a direct print of several pages to PDF numbers every page and loses no row"
print_case 150
wait_for_exit
check_long_print 150
[ -n "$artifacts" ] && [ -f "$dir/output.pdf" ] && cp "$dir/output.pdf" "$artifacts/direct-print.pdf"

new_case "a direct print from memory writes no report file"
print_case 150 NotCreateTempFile=1
wait_for_exit
check_long_print 150
[ -n "$(ls -A "$dir/temp")" ] && fail "report files: $(ls "$dir/temp")"

new_case "printing from the preview leaves it open; closing it ends the program"
long_template 60
report PrintMetod=0 "CaptionWindow=Из просмотра" "FooterTemplate=@PAGENUM@ / @PAGESCNT@"
run_printer "${connection[@]}" -f report.ini
if w=$(window_named "$pid" "Из просмотра${title_suffix}"); then
  print_from_preview "$w" || fail "no printer dialog"
  still_open=$(window_named "$pid" "Из просмотра${title_suffix}" 5)
  [ -n "$still_open" ] && press_until_gone "$pid" "$still_open" Escape
  wait_for_exit
  if [ -z "$still_open" ]; then fail "the preview closed after printing"
  elif [ "$status" != 0 ]; then fail "exit status $status"
  elif [ "$(printed_pages)" -lt 2 ] || ! printed_page 2 | grep -q -E "2 ?/ ?$(printed_pages)"; then fail "printed pages: $(printed_pages)"
  else pass; fi
else
  wait_for_exit
  fail "no preview window (status $status)"
fi

new_case "a cancelled printer dialog ends the run with no job"
stock_template
report PrintMetod=1 "CaptionWindow=Остатки"
run_printer "${connection[@]}" -f report.ini
if w=$(window_named "$pid" Print); then
  press_until_gone "$pid" "$w" Escape
fi
wait_for_exit
if [ "$status" != 255 ]; then fail "exit status $status"
elif [ -e "$dir/output.pdf" ]; then fail "a PDF was written"
else pass; fi

new_case "Cyrillic of the template, the values and the caption on paper, with an undefined byte"
in_cp1251 stock.html <<'HTML'
<html><body><p>Остатки на складе</p>
<QUERY_TABLE>select name from stock where id in (1, 4) order by id</QUERY_TABLE>
HTML
printf '<p>\xc0\x98\xdf</p></body></html>' >>"$dir/stock.html"
report PrintMetod=1 "CaptionWindow=Склад" "FooterTemplate=Склад: @PAGENUM@"
run_printer "${connection[@]}" -f report.ini
answer_printer
wait_for_exit
text=$(printed_page 1)
if [ "$status" != 0 ]; then fail "exit status $status"
elif [ "$(printed_pages)" != 1 ]; then fail "pages: $(printed_pages)"
else
  absent=
  for expected in "Остатки на складе" "Болт М8" "Ёрш (щётка)" "Склад: 1" "А"; do
    grep -q "$expected" <<<"$text" || absent+="'$expected' "
  done
  if [ -n "$absent" ]; then fail "not on the page: $absent: $text"; else pass; fi
fi

new_case "an empty report prints one page with only the header and footer; without them the body starts at the margin"
: >"$dir/stock.html"
report PrintMetod=1 "CaptionWindow=Пусто" "HeaderTemplate=Верх @PAGENUM@/@PAGESCNT@" "FooterTemplate=Низ"
run_printer "${connection[@]}" -f report.ini
answer_printer
wait_for_exit
if [ "$status" != 0 ]; then fail "exit status $status"
elif [ "$(printed_pages)" != 1 ]; then fail "pages: $(printed_pages)"
elif ! printed_page 1 | grep -q "Верх 1/1" || ! printed_page 1 | grep -q "Низ"; then fail "$(printed_page 1)"
else pass; fi

new_case "without a header the body starts at the top margin"
long_template 5
report PrintMetod=1 "CaptionWindow=Без колонтитулов"
run_printer "${connection[@]}" -f report.ini
answer_printer
wait_for_exit
# 25 mm is 70.9 points; the table's border and cell padding add a few.
top=$(pdftotext -q -bbox -f 1 -l 1 "$dir/output.pdf" - 2>/dev/null | grep -m1 '<word' | sed -n 's/.*yMin="\([0-9.]*\)".*/\1/p')
if [ "$status" != 0 ]; then fail "exit status $status"
elif [ -z "$top" ] || ! awk -v y="$top" 'BEGIN { exit !(y > 70 && y < 90) }'; then fail "first line at $top pt"
else pass; fi

new_case "a report wider than the page asks before printing; declining prints nothing"
printf '<html><body><table width=3000 border=1><tr><td>wide</td></tr></table></body></html>' >"$dir/stock.html"
report PrintMetod=1 "CaptionWindow=Широкий"
run_printer "${connection[@]}" -f report.ini
answer_printer
if w=$(window_named "$pid" "Печать"); then
  press_until_gone "$pid" "$w" Escape
  wait_for_exit
  if [ "$status" != 255 ]; then fail "exit status $status"
  elif [ -e "$dir/output.pdf" ]; then fail "a PDF was written"
  else pass; fi
else
  wait_for_exit
  fail "no question (status $status, pages $(printed_pages))"
fi

new_case "cancel in the progress dialog stops the job"
print_case 4000
if w=$(window_named "$pid" 'Печать ' 60); then
  [ -n "$artifacts" ] && import -window "$w" "$artifacts/print-progress.png" 2>/dev/null
  press_until_gone "$pid" "$w" Escape
  wait_for_exit
  if [ "$status" != 255 ]; then fail "exit status $status"
  elif pdftotext -q "$dir/output.pdf" - 2>/dev/null | grep -q "строка 4000"; then fail "every page was printed"
  else pass; fi
else
  wait_for_exit
  fail "no progress dialog (status $status)"
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
