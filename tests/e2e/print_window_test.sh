#!/usr/bin/env bash
# The windows of printing as a user meets them, driven by the keyboard through the X server: the
# preview after printing from it, a preview paged through with nothing on stderr, the GTK printer
# dialog in the user's language, the PDF of the dialog's "Print to File" beside the program's own,
# and the box of a log that cannot be written.
set -u
program=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database
title_suffix=' (предварительный просмотр)'

# report LINES...: report.ini of the lines and the template report.html, and a temp folder.
report() { settings "$@" "TemplateFile=report.html"; }
long_template() {
  in_cp1251 report.html <<HTML
<html><body><QUERY_TABLE TableStatement='border=1' NameFields='Номер|Строка'>select seq, concat('строка ', seq) from seq_1_to_$1</QUERY_TABLE></body></html>
HTML
}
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

new_case "after printing from the preview, Escape still closes it and the run ends with 0"
long_template 120
report PrintMetod=0 "CaptionWindow=Из просмотра" "FooterTemplate=@PAGENUM@ / @PAGESCNT@"
HOME=$dir start "${connection[@]}" -f report.ini
if w=$(window_named "$pid" "Из просмотра${title_suffix}"); then
  print_from_preview "$w"
  press_key "$w" Escape
  wait_for_exit
  if [ "$status" != 0 ]; then fail "exit status $status (the preview did not close on Escape)"
  elif [ -z "$(pdf_pages "$dir/output.pdf")" ]; then fail "nothing printed"
  else pass; fi
else
  wait_for_exit
  fail "no preview window (status $status)"
fi

new_case "a long preview too wide for its page, paged and zoomed by the keyboard, writes nothing to stderr"
in_cp1251 report.html <<HTML
<html><body><table width=3000 border=1><tr><td>широкая</td></tr></table>
<QUERY_TABLE TableStatement='border=1' NameFields='Номер|Строка'>select seq, concat('строка ', seq) from seq_1_to_9000</QUERY_TABLE></body></html>
HTML
report PrintMetod=0 "CaptionWindow=Клавиши"
start "${connection[@]}" -f report.ini
if w=$(window_named "$pid" "Клавиши${title_suffix}"); then
  # The layout's progress window comes and goes before the program waits for its user.
  wait_until_idle 60
  for key in Next Next Next End Prior Home Down KP_Add KP_Add KP_Subtract Right Next; do press_key "$w" "$key"; done
  press_until_gone "$pid" "$w" Escape
  wait_for_exit
  if [ "$status" != 0 ]; then fail "exit status $status"
  elif [ -s "$dir.err" ]; then fail "stderr: $(head -c 600 "$dir.err")"
  else pass; fi
else
  wait_for_exit
  fail "no preview window (status $status): $(head -c 300 "$dir.err")"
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
report PrintMetod=1 "CaptionWindow=Одинаково" "HeaderTemplate=<b>@PAGENUM@ / @PAGESCNT@</b>" \
  "FooterTemplate=Страница @PAGENUM@ из @PAGESCNT@" RepeatCaptions=1
HOME=$dir start "${connection[@]}" -f report.ini
if d=$(window_named "$pid" Print); then print_to_file "$pid" "$d"; fi
wait_for_exit
dialog_status=$status
(cd "$dir" && exec "$program" "${connection[@]}" -f report.ini -o own.pdf >"$dir.out" 2>"$dir.err")
status=$?
if [ "$dialog_status" != 0 ] || [ "$status" != 0 ]; then fail "exit status $dialog_status / $status"
elif [ -z "$(pdf_pages "$dir/own.pdf")" ] || [ "$(pdf_pages "$dir/own.pdf")" != "$(pdf_pages "$dir/output.pdf")" ]; then
  fail "pages: $(pdf_pages "$dir/own.pdf") and $(pdf_pages "$dir/output.pdf")"
elif ! cmp -s <(lines "$dir/own.pdf") <(lines "$dir/output.pdf"); then
  fail "the text differs: $(diff <(lines "$dir/own.pdf") <(lines "$dir/output.pdf") | head -4)"
elif ! same_line_positions "$dir/own.pdf" "$dir/output.pdf"; then
  fail "the lines stand elsewhere"
elif ! same_pixels "$dir/own.pdf" "$dir/output.pdf" 1 || ! same_pixels "$dir/own.pdf" "$dir/output.pdf" 3; then
  fail "the pages look different"
else pass; fi

# wxWidgets keeps GTK from setting the locale; the program lets the messages follow it.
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
  report PrintMetod=1 "CaptionWindow=Русский"
  (cd "$dir" && exec env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=$ru HOME="$dir" "$program" "${connection[@]}" -f report.ini \
    >"$dir.out" 2>"$dir.err") &
  pid=$!
  if d=$(window_named "$pid" "Печать"); then
    press_key "$d" Escape
    wait_for_exit
    if [ "$status" != 255 ]; then fail "exit status $status after the dialog was cancelled"
    elif [ "$(head -c 3 "$(ls "$dir"/temp/*.html)")" != "<ht" ]; then fail "report: $(ls "$dir/temp")"
    else pass; fi
  else
    names=$(for w in $(windows_of "$pid"); do LC_ALL=C.UTF-8 xdotool getwindowname "$w"; done)
    wait_for_exit
    fail "no dialog named Печать: '$names' (status $status)"
  fi
fi

new_case "a log that cannot be written is told in a box captioned Message"
report PrintMetod=2
mkdir "$dir/error.log"
start "${connection[@]}" -f report.ini
if box=$(window_named "$pid" Message); then
  press_key "$box" Return
  answer_windows "$pid"
  wait_for_exit
  if [ "$status" != 255 ]; then fail "exit status $status"; else pass; fi
else
  names=$(for w in $(windows_of "$pid"); do LC_ALL=C.UTF-8 xdotool getwindowname "$w"; done)
  wait_for_exit
  fail "no window named Message: '$names' (status $status)"
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
