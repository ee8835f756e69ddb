#!/usr/bin/env bash
# The README's ways of keeping a number with a thousands separator on one line, in -o runs of the
# real program against the test database, in a Windows-1251 and a UTF-8 report: the bytes the
# report file holds, and the lines pdftotext reads back from a column too narrow for the number.
set -u
program=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database

# number_lines PDF: the PDF's lines that hold a digit, their blanks and no-break spaces squeezed
# to one blank.
number_lines() {
  pdftotext -q -layout "$1" - | sed 's/\xc2\xa0/ /g; s/^ *//; s/  */ /g' | grep '[0-9]'
}

# A long first column leaves the number's column no wider than its longest word.
long_name="concat('Болт', repeat(' с шестигранной головкой', 8))"
for charset in windows-1251 utf-8; do
  if [ "$charset" = utf-8 ]; then meta='<meta charset="utf-8">' nbsp=$'\xc2\xa0'; else meta='' nbsp=$'\xa0'; fi
  new_case "in a $charset report, nowrap and a no-break space from SQL keep a number on one line"
  iconv -f utf-8 -t "$charset" >"$dir/report.html" <<HTML
<html><head>$meta</head><body>
<QUERY_TABLE TableStatement='border=1 width=100%' ParamFields='|width=1%'>select $long_name, format(167976.2, 2, 'ru_RU')</QUERY_TABLE>
<QUERY_TABLE TableStatement='border=1 width=100%' ParamFields='|width=1% nowrap'>select $long_name, format(234567.8, 2, 'ru_RU')</QUERY_TABLE>
<QUERY_TABLE TableStatement='border=1 width=100%' ParamFields='|width=1%'>select $long_name, replace(format(345678.9, 2, 'ru_RU'), ' ', char(160 using cp1251))</QUERY_TABLE>
</body></html>
HTML
  printf '%s\r\n' PrintMetod=2 CaptionWindow= TemplateFile=report.html | iconv -f utf-8 -t "$charset" >"$dir/report.ini"
  mkdir -p "$dir/temp"
  (cd "$dir" && exec timeout 120 "$program" "${connection[@]}" -f report.ini -o report.pdf >"$dir.out" 2>"$dir.err")
  status=$?
  report_file=$(ls "$dir"/temp/*.html 2>/dev/null | head -1)
  cells=$(LC_ALL=C grep -a -o '<td[^>]*>[0-9][^<]*</td>' "$report_file" 2>/dev/null)
  expected_cells="<td width=1%>167 976,20</td>
<td width=1% nowrap>234 567,80</td>
<td width=1%>345${nbsp}678,90</td>"
  # The first number, without either, shows what the others guard against: it wraps at its blank.
  expected_lines="167
976,20
234 567,80
345 678,90"
  lines=$(number_lines "$dir/report.pdf")
  if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif [ "$cells" != "$expected_cells" ]; then fail "the report's cells: $(printf '%s' "$cells" | od -c | head -8)"
  elif [ "$lines" != "$expected_lines" ]; then fail "the PDF's lines: $lines"
  else pass; fi
done

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
