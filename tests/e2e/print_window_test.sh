#!/usr/bin/env bash
# The windows of printing as a user meets them, driven by the keyboard through the X server: the
# preview after printing from it, the GTK printer dialog in the user's language, the PDF of the
# dialog's "Print to File" beside the program's own, and the box of a log that cannot be written.
set -u
program=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
: "${REPORTPRINT_TEST_DB_PORT:?the print window tests need the test database of scripts/test}"
connection=(-s 127.0.0.1 -p "$REPORTPRINT_TEST_DB_PORT" -u reporter -a Rep0rt-pass -d reportprint_test)
title_suffix=' (предварительный просмотр)'

in_cp1251() { iconv -f utf-8 -t cp1251 >"$dir/$1"; }
# settings LINES...: report.ini of the lines and the template report.html, and a temp folder.
settings() {
  printf '%s\r\n' "$@" "TemplateFile=report.html" | in_cp1251 report.ini
  mkdir -p "$dir/temp"
}
long_template() {
  in_cp1251 report.html <<HTML
<html><body><QUERY_TABLE TableStatement='border=1' NameFields='Номер|Строка'>select seq, concat('строка ', seq) from seq_1_to_$1</QUERY_TABLE></body></html>
HTML
}
pages() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Pages: *//p'; }

# lines PDF: the lines of text, page by page; pdftotext's blank lines vary with the order in
# which a page draws its text.
lines() { pdftotext -q -layout "$1" - | sed '/^ *$/d'; }

# same_line_positions A B: the lines of text of the two PDFs stand at the same heights. PDF
# writers encode text positions relative to each other, which moves words by hundredths of a
# point, and group glyphs into words differently, hence the lines' distinct heights.
same_line_positions() {
  paste <(heights "$1") <(heights "$2") | awk 'NF != 2 || $1 - $2 > 0.15 || $2 - $1 > 0.15 {bad = 1} END {exit bad}'
}
heights() { pdftotext -q -bbox "$1" - | sed -n 's/.*yMin="\([0-9.]*\)".*/\1/p' | awk '{printf "%.1f\n", $1}' | sort -n -u; }

# print_to_file WINDOW: chooses the first printer of the GTK printer dialog, "Print to File" under
# a bare X server, and prints to its default file, $HOME/output.pdf. The list fills a moment after
# the dialog shows, and Return prints only once a printer is chosen: both are tried until the
# dialog goes.
print_to_file() {
  local w=$1 deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)) && xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -q -x "$w"; do
    press_key "$w" Down
    press_key "$w" Return
    sleep 0.2
  done
}

# wait_for_pdf FILE: true once the file is a complete PDF.
wait_for_pdf() {
  local deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    [ -n "$(pages "$1")" ] && return 0
    sleep 0.1
  done
  return 1
}

new_case "after printing from the preview, Escape still closes it and the run ends with 0"
long_template 120
settings PrintMetod=0 "CaptionWindow=Из просмотра" "FooterTemplate=@PAGENUM@ / @PAGESCNT@"
HOME=$dir start "${connection[@]}" -f report.ini
if w=$(window_named "$pid" "Из просмотра${title_suffix}"); then
  # Return on the page prints, as the print button does.
  press_key "$w" Return
  if d=$(window_named "$pid" Print); then print_to_file "$d"; fi
  wait_for_pdf "$dir/output.pdf"
  # The progress window goes once the last page is out.
  deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)) && [ "$(windows | wc -l)" != 1 ]; do sleep 0.1; done
  press_key "$w" Escape
  finish
  if [ "$status" != 0 ]; then fail "exit status $status (the preview did not close on Escape)"
  elif [ -z "$(pages "$dir/output.pdf")" ]; then fail "nothing printed"
  else pass; fi
else
  finish
  fail "no preview window (status $status)"
fi

# Styles that the PDF draws its own way, or hands over to the printer DC: underlined and coloured
# words, a background, a rule, a bordered table with coloured cells, then a long table.
styled_template() {
  in_cp1251 report.html <<HTML
<html><body><h3>Остатки <font color=#c00000>на складе</font></h3>
<p><b>Жирный</b>, <i>курсив</i>, <u>подчёркнутый текст</u> и <a href="x">ссылка</a>,
<font bgcolor=#ffff80>на жёлтом</font>, <font size=+2>крупнее</font>, <tt>моноширинный</tt>.</p>
<hr>
<table border=1 cellpadding=3><tr><th>Код</th><th bgcolor=#e0e8ff>Наименование</th></tr>
<tr><td align=right>1</td><td bgcolor=#e0ffe0>Болт <b>М8</b></td></tr></table>
<QUERY_TABLE TableStatement='border=1' NameFields='Номер|Строка'>select seq, concat('строка ', seq) from seq_1_to_$1</QUERY_TABLE></body></html>
HTML
}

# same_pixels A B PAGE: the page looks the same in both, but for the edges of glyphs that the two
# PDF writers place a hundredth of a point apart.
same_pixels() {
  local differing
  pdftoppm -r 100 -f "$3" -l "$3" -png "$1" "$dir/a" && pdftoppm -r 100 -f "$3" -l "$3" -png "$2" "$dir/b" || return 1
  differing=$(compare -metric AE -fuzz 10% "$dir"/a-*.png "$dir"/b-*.png null: 2>&1)
  rm -f "$dir"/a-*.png "$dir"/b-*.png
  [ "${differing%% *}" -lt 50 ] 2>/dev/null
}

new_case "the dialog's Print to File and -o make the same pages"
styled_template 300
settings PrintMetod=1 "CaptionWindow=Одинаково" "HeaderTemplate=<b>@PAGENUM@ / @PAGESCNT@</b>" \
  "FooterTemplate=Страница @PAGENUM@ из @PAGESCNT@" RepeatCaptions=1
HOME=$dir start "${connection[@]}" -f report.ini
if d=$(window_named "$pid" Print); then print_to_file "$d"; fi
finish
dialog_status=$status
(cd "$dir" && exec "$program" "${connection[@]}" -f report.ini -o own.pdf >"$dir.out" 2>"$dir.err")
status=$?
if [ "$dialog_status" != 0 ] || [ "$status" != 0 ]; then fail "exit status $dialog_status / $status"
elif [ -z "$(pages "$dir/own.pdf")" ] || [ "$(pages "$dir/own.pdf")" != "$(pages "$dir/output.pdf")" ]; then
  fail "pages: $(pages "$dir/own.pdf") and $(pages "$dir/output.pdf")"
elif ! cmp -s <(lines "$dir/own.pdf") <(lines "$dir/output.pdf"); then
  fail "the text differs: $(diff <(lines "$dir/own.pdf") <(lines "$dir/output.pdf") | head -4)"
elif ! same_line_positions "$dir/own.pdf" "$dir/output.pdf"; then
  fail "the lines stand elsewhere"
elif ! same_pixels "$dir/own.pdf" "$dir/output.pdf" 1 || ! same_pixels "$dir/own.pdf" "$dir/output.pdf" 3; then
  fail "the pages look different"
else pass; fi

# The class library keeps GTK from setting the locale; the program lets the messages follow it.
ru=ru_RU.UTF-8
new_case "under a Russian locale the GTK printer dialog is Russian, and the report's bytes stay"
if ! locale -a 2>/dev/null | grep -q -i -x 'ru_RU.utf8'; then
  # The test setup generates it (scripts/test); a machine without it would test nothing here.
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
  "${sudo[@]}" localedef -i ru_RU -c -f UTF-8 "$ru" >/dev/null 2>&1
fi
if ! locale -a 2>/dev/null | grep -q -i -x 'ru_RU.utf8'; then
  fail "no $ru locale, and it could not be generated (the package locales, as root)"
else
  long_template 5
  settings PrintMetod=1 "CaptionWindow=Русский"
  (cd "$dir" && exec env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=$ru HOME="$dir" "$program" "${connection[@]}" -f report.ini \
    >"$dir.out" 2>"$dir.err") &
  pid=$!
  if d=$(window_named "$pid" "Печать"); then
    press_key "$d" Escape
    finish
    if [ "$status" != 255 ]; then fail "exit status $status after the dialog was cancelled"
    elif [ "$(head -c 3 "$(ls "$dir"/temp/*.html)")" != "<ht" ]; then fail "report: $(ls "$dir/temp")"
    else pass; fi
  else
    names=$(for w in $(windows); do LC_ALL=C.UTF-8 xdotool getwindowname "$w"; done)
    finish
    fail "no dialog named Печать: '$names' (status $status)"
  fi
fi

new_case "a log that cannot be written is told in a box captioned Message"
settings PrintMetod=2
mkdir "$dir/error.log"
start "${connection[@]}" -f report.ini
if box=$(window_named "$pid" Message); then
  press_key "$box" Return
  answer_windows "$pid"
  finish
  if [ "$status" != 255 ]; then fail "exit status $status"; else pass; fi
else
  names=$(for w in $(windows); do LC_ALL=C.UTF-8 xdotool getwindowname "$w"; done)
  finish
  fail "no window named Message: '$names' (status $status)"
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
