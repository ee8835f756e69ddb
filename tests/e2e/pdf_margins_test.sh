#!/usr/bin/env bash
# The Margins key of the settings file in PDFs of the real program (-o): where pdftotext -bbox
# finds the header, the body and the footer on the page, and the default margins with a line in
# error.log for a value that is refused. Then the @page rule of the report's style sheets: its
# paper and orientation as pdfinfo reads them and its margins, each part given up to the key of
# the settings file that decides it.
# Arguments: the program.
set -u
program=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database

# A header, a footer, a left-aligned and a right-aligned paragraph; $1 the text of a <style> in
# the head, $2 of one in the body, none when empty.
page_template() {
  local head=${1:+<style>$1</style>} body=${2:+<style>$2</style>}
  in_cp1251 report.html <<HTML
<html><head>$head</head><body>$body<p>Левый край страницы</p><p align="right">Правый</p>
<QUERY_TABLE TableStatement='border=1'>select concat('строка ', seq) from seq_1_to_5</QUERY_TABLE>
</body></html>
HTML
}

# word_box PDF WORD: "xMin yMin xMax yMax" in points from the page's top left, of WORD's first
# occurrence on the first page.
word_box() {
  pdftotext -q -bbox -f 1 -l 1 "$1" - |
    sed -n "s/.*xMin=\"\([0-9.]*\)\" yMin=\"\([0-9.]*\)\" xMax=\"\([0-9.]*\)\" yMax=\"\([0-9.]*\)\">$2<.*/\1 \2 \3 \4/p" |
    head -n 1
}

# at_margins PDF TOP RIGHT BOTTOM LEFT WIDTH HEIGHT: nothing when the header's top stands at the
# top margin, the footer's bottom at the bottom margin, the body's left words at the left margin
# and the right-aligned word within 4 pt short of the right margin (its cell keeps a blank after
# it), on a page of WIDTH x HEIGHT mm; otherwise what stands elsewhere.
at_margins() {
  local header footer left right
  header=$(word_box "$1" Верхний)
  footer=$(word_box "$1" Нижний)
  left=$(word_box "$1" Левый)
  right=$(word_box "$1" Правый)
  awk -v top="$2" -v rightMargin="$3" -v bottom="$4" -v leftMargin="$5" -v width="$6" -v height="$7" \
    -v header="$header" -v footer="$footer" -v left="$left" -v right="$right" 'BEGIN {
      pt = 72 / 25.4
      split(header, h, " "); split(footer, f, " "); split(left, l, " "); split(right, r, " ")
      if (header == "" || footer == "" || left == "" || right == "") { print "words missing"; exit }
      near(h[2], top * pt, 1, "the header top")
      near(h[1], leftMargin * pt, 1, "the header left")
      near(f[4], (height - bottom) * pt, 1, "the footer bottom")
      near(l[1], leftMargin * pt, 1, "the body left")
      if (r[3] > (width - rightMargin) * pt + 0.5 || r[3] < (width - rightMargin) * pt - 4)
        printf "the right word ends at %.2f pt, not at %.2f; ", r[3], (width - rightMargin) * pt
    }
    function near(got, want, tolerance, what) {
      if (got < want - tolerance || got > want + tolerance) printf "%s at %.2f pt, not at %.2f; ", what, got, want
    }'
}

# run_with KEYS...: the program on the template made last, with the header ($header, when set),
# the footer and KEYS.
run_with() {
  settings "CaptionWindow=Поля" TemplateFile=report.html NotCreateTempFile=1 "HeaderTemplate=${header:-Верхний колонтитул}" \
    "FooterTemplate=Нижний колонтитул" "$@"
  (cd "$dir" && exec timeout 120 "$program" "${connection[@]}" -f report.ini -o report.pdf >"$dir.out" 2>"$dir.err")
  status=$?
}

# Name, keys (separated by ";"), and the margins and paper in millimetres; A4 is 210 x 297.
for row in "no key: 25 mm on every side||25 25 25 25 210 297" \
    "one number for every side|Margins=10|10 10 10 10 210 297" \
    "four numbers, top, right, bottom, left, with blanks|Margins= 10, 20 ,30 , 40|10 20 30 40 210 297" \
    "decimals|Margins=12.5,7.5,15.5,33.5|12.5 7.5 15.5 33.5 210 297" \
    "landscape paper|Margins=8,9,10,11;Orientation=Landscape|8 9 10 11 297 210" \
    "landscape paper with the default margins|Orientation=Landscape|25 25 25 25 297 210" \
    "A5|Margins=10,20,15,30;PaperSize=A5|10 20 15 30 148 210"; do
  IFS='|' read -r name keys expected <<<"$row"
  new_case "margins: $name"
  IFS=';' read -r -a key_list <<<"$keys"
  page_template
  run_with "${key_list[@]}"
  # shellcheck disable=SC2086
  why=$(at_margins "$dir/report.pdf" $expected)
  if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif [ -s "$dir/error.log" ]; then fail "logged: $(logged)"
  elif [ -n "$why" ]; then fail "$why"
  else pass; fi
done

# A refused value: one line in error.log, and the pages of the default margins.
for row in "two numbers|Margins=10,20|Wrong value of Margins: 10,20 (one number of millimetres, or four: top,right,bottom,left); the margins are 25 mm" \
    "a negative number|Margins=-5|Wrong value of Margins: -5 (one number of millimetres, or four: top,right,bottom,left); the margins are 25 mm" \
    "a unit after the number|Margins=10mm|Wrong value of Margins: 10mm (one number of millimetres, or four: top,right,bottom,left); the margins are 25 mm" \
    "margins wider than the paper|Margins=100|The Margins 100 leave less than 20 mm of the 210 x 297 mm page; the margins are 25 mm" \
    "less than 20 mm of a landscape page's height|Margins=100,10,95,10;Orientation=Landscape|The Margins 100,10,95,10 leave less than 20 mm of the 297 x 210 mm page; the margins are 25 mm"; do
  IFS='|' read -r name keys line <<<"$row"
  new_case "margins refused: $name"
  IFS=';' read -r -a key_list <<<"$keys"
  page_template
  run_with "${key_list[@]}"
  if [[ $keys == *Landscape* ]]; then size="297 210"; else size="210 297"; fi
  # shellcheck disable=SC2086
  why=$(at_margins "$dir/report.pdf" 25 25 25 25 $size)
  if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif [ "$(logged)" != "$line" ]; then fail "logged: $(logged)"
  elif [ -n "$why" ]; then fail "$why"
  else pass; fi
done

page_size() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Page size: *\([0-9.]* x [0-9.]*\) pts.*/\1/p'; }

# Name, the @page rule in the head, in the body, keys (separated by ";"), the margins and paper in
# millimetres, the page size in points and the line logged. A5 is 148 x 210 mm.
rule="@page { size: A5 landscape; margin: 10mm 20mm 15mm 30mm }"
for row in "@page decides paper, orientation and margins|$rule|||10 20 15 30 210 148|595.276 x 419.528|" \
    "PaperSize decides the paper alone|$rule||PaperSize=A4|10 20 15 30 297 210|841.89 x 595.276|" \
    "Orientation decides the orientation alone|$rule||Orientation=Portrait|10 20 15 30 148 210|419.528 x 595.276|" \
    "Margins decides the margins alone|$rule||Margins=12|12 12 12 12 210 148|595.276 x 419.528|" \
    "every key decides|$rule||PaperSize=Letter;Orientation=portrait;Margins=5|5 5 5 5 215.9 279.4|612 x 792|" \
    "an unknown orientation leaves it to @page|$rule||Orientation=Sideways|10 20 15 30 210 148|595.276 x 419.528|" \
    "margins alone, in cm and in, in the body's <style>||@page{margin:2cm 1in}||20 25.4 20 25.4 210 297|595.276 x 841.89|" \
    "a refused Margins leaves the margins to @page|$rule||Margins=10mm|10 20 15 30 210 148|595.276 x 419.528|Wrong value of Margins: 10mm (one number of millimetres, or four: top,right,bottom,left); the margins are those of @page" \
    "Margins without room on @page's paper leave them to @page|$rule||Margins=70|10 20 15 30 210 148|595.276 x 419.528|The Margins 70 leave less than 20 mm of the 210 x 148 mm page; the margins are those of @page" \
    "@page margins without room|@page { margin: 100mm }|||25 25 25 25 210 297|595.276 x 841.89|The @page margins 100,100,100,100 mm leave less than 20 mm of the 210 x 297 mm page; the margins are 25 mm" \
    "the page header's @page is not the report's||||25 25 25 25 210 297|595.276 x 841.89|"; do
  IFS='|' read -r name head body keys expected size line <<<"$row"
  new_case "@page: $name"
  IFS=';' read -r -a key_list <<<"$keys"
  page_template "$head" "$body"
  header=
  [[ $name == *header* ]] && header="<style>$rule</style>Верхний колонтитул"
  run_with "${key_list[@]}"
  # shellcheck disable=SC2086
  why=$(at_margins "$dir/report.pdf" $expected)
  if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif [ "$(page_size "$dir/report.pdf")" != "$size" ]; then fail "page size $(page_size "$dir/report.pdf")"
  elif [ "$(logged)" != "$line" ]; then fail "logged: $(logged)"
  elif [ -n "$why" ]; then fail "$why"
  else pass; fi
done

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
