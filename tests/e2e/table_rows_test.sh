#!/usr/bin/env bash
# Table rows and page breaks in the PDF that -o writes, in runs of the real program against the
# test database: a table of 2,000 rows of one to four lines a cell, its captions repeated, on
# several papers. Every line of a row carries the row's mark (r17, r17-a2, r17-b1 ...), so that
# pdftotext tells on which page each line is: all the lines of a row must be on one page, each
# once (a line cut by a break is drawn on both pages). The captions at the top of pages 2 to N
# are drawn by pdftoppm and must be the same pixels as those of page 2: nothing drawn over them.
set -u
program=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database

rows=2000
# The mark of each line; a row has 1 + (seq % 4 + 1) + ((seq * 3 + 2) % 4 + 1) lines. The last
# column, one word too long for A5 portrait, makes the table wider than that page.
lines_of() { # COLUMN COUNT_EXPRESSION
  local column=$1 count=$2 parts=() k
  for k in 1 2 3 4; do
    parts+=("if($count >= $k, concat('r', seq, '-$column$k'), null)")
  done
  local IFS=,
  echo "concat_ws('<br>', ${parts[*]})"
}
# The server stops a recursion after 1,000 rounds (max_recursive_iterations), so the numbers are
# those of two digits in base 50.
statement="with recursive digits (n) as (select 0 union all select n + 1 from digits where n < 49),
numbers (seq) as (select high.n * 50 + low.n + 1 from digits high, digits low)
select concat('r', seq), $(lines_of a 'seq % 4 + 1'), $(lines_of b '(seq * 3 + 2) % 4 + 1'), repeat('m', 70)
from numbers where seq <= $rows order by seq"

# check_rows PDF: every row's lines on one page, each line once; says what is wrong.
check_rows() {
  pdftotext -q "$1" - | awk -v rows="$rows" '
    BEGIN { page = 1 }
    {
      n = split($0, parts, "\f")
      for (p = 1; p <= n; p++) {
        if (p > 1) page++
        words = split(parts[p], word, /[ \t]+/)
        for (w = 1; w <= words; w++) {
          if (word[w] !~ /^r[0-9]+(-[ab][1-4])?$/) continue
          seen[word[w]]++
          row = substr(word[w], 2) + 0
          if (!(row in first)) first[row] = page
          if (page != first[row] && !(row in other)) { other[row] = page; splits++ }
        }
      }
    }
    END {
      for (row = 1; row <= rows; row++) {
        expected = 1 + (row % 4 + 1) + ((row * 3 + 2) % 4 + 1)
        found = 0
        if (("r" row) in seen) found += seen["r" row]
        for (k = 1; k <= 4; k++) {
          if (("r" row "-a" k) in seen) found += seen["r" row "-a" k]
          if (("r" row "-b" k) in seen) found += seen["r" row "-b" k]
        }
        if (found != expected) { wrong++; if (wrong <= 3) printf "row %d has %d lines of %d; ", row, found, expected }
        if (row in other) { if (++shown <= 3) printf "row %d is on pages %d and %d; ", row, first[row], other[row] }
      }
      if (wrong) printf "%d rows with lines missing or twice; ", wrong
      if (splits) printf "%d rows over two pages", splits
    }'
}

# check_captions PDF: between the captions' text and the text below it, every page shows as many
# lines across the table as page 1, where the first row follows the captions: the captions' lower
# border and the top border of a whole row. The rest of a row cut by the break has no top border
# there, and a row drawn over the captions merges its border with theirs. The strips are drawn
# at 600 dpi, where the borders of a table fitted to an A5 page are still apart; says what is wrong.
check_captions() {
  local pdf=$1 page left top width height lines reference=''
  while read -r page left top width height; do
    pdftoppm -q -r 600 -gray -singlefile -f "$page" -l "$page" -x "$left" -y "$top" -W "$width" -H "$height" \
      "$pdf" "$pdf.strip"
    lines=$(convert "$pdf.strip.pgm" -resize "1x$height!" -depth 8 txt:- |
      sed -n 's/^0,[0-9]*: *(\([0-9]*\).*/\1/p' | awk '{dark = $1 < 225; if (dark && !was) n++; was = dark} END {print n + 0}')
    if [ -z "$reference" ]; then
      reference=$lines
      [ "$reference" -ge 2 ] || { echo "$reference lines between the captions and the first row of page 1"; return; }
    elif [ "$lines" != "$reference" ]; then
      echo "$lines lines under the captions of page $page, $reference on page 1"
      return
    fi
  done < <(pdftotext -q -bbox "$pdf" - | awk -F'"' -v dpi=600 '
    function flush() {
      if (captionBottom && below)
        printf "%d %d %d %d %d\n", page, left * dpi / 72, captionBottom * dpi / 72 + 2,
          (right - left) * dpi / 72, (below - captionBottom) * dpi / 72 - 3
    }
    /<page / { flush(); page++; captionBottom = below = 0 }
    /<word / {
      if (!captionBottom && />Номер</) { left = $2; captionBottom = $8 }
      else if (captionBottom && !below && />Примечание</) { right = $6; if ($8 > captionBottom) captionBottom = $8 }
      else if (captionBottom && $4 > captionBottom && (!below || $4 < below)) below = $4
    }
    END { flush() }')
  [ -n "$reference" ] || echo "no captions found"
}

# One case a line: paper, orientation, FitToWidth, Margins ("-" for none).
cases=(
  "A4 Portrait 0 -"
  "A4 Portrait 1 -"
  "A4 Landscape 0 -"
  "A4 Landscape 1 -"
  "A5 Portrait 0 -"
  "A5 Portrait 1 -"
  "A5 Landscape 0 -"
  "A5 Landscape 1 -"
  "A4 Landscape 0 10"
  "A5 Portrait 1 8,12.5,15,6"
)

# check_case DIR: runs the program in DIR and checks its PDF; prints what is wrong, nothing when
# all is right.
check_case() {
  local dir=$1 status pdf=$1/report.pdf pages footers wrong
  (cd "$dir" && exec timeout 120 "$program" "${connection[@]}" -f report.ini -o report.pdf >"$dir.out" 2>"$dir.err")
  status=$?
  pages=$(pdf_pages "$pdf")
  if [ "$status" != 0 ]; then echo "exit status $status: $(head -c 300 "$dir.err")"; return; fi
  if [ -z "$pages" ] || [ "$pages" -lt 10 ]; then echo "${pages:-no} pages"; return; fi
  footers=$(pdftotext -q "$pdf" - | grep -c "^Страница [0-9]* из $pages\$")
  if [ "$footers" != "$pages" ]; then echo "$footers of $pages pages say they are one of $pages"; return; fi
  wrong=$(check_rows "$pdf")
  [ -z "$wrong" ] && wrong=$(check_captions "$pdf")
  [ -z "$wrong" ] || echo "$pages pages: $wrong"
}

# The cases go side by side, a folder each, their verdicts beside the folders.
declare -A case_dir
for entry in "${cases[@]}"; do
  read -r paper orientation fit margins <<<"$entry"
  new_case "$paper $orientation, FitToWidth=$fit, Margins=$margins: every row on one page, the captions above whole rows"
  in_cp1251 report.html <<HTML
<html><body><h3>Строки таблицы</h3>
<QUERY_TABLE TableStatement='border=1' NameFields='Номер|Наименование|Примечание|Код'>$statement</QUERY_TABLE>
</body></html>
HTML
  settings "CaptionWindow=Строки" "FooterTemplate=Страница @PAGENUM@ из @PAGESCNT@" "TemplateFile=report.html" \
    NotCreateTempFile=1 RepeatCaptions=1 "PaperSize=$paper" "Orientation=$orientation" "FitToWidth=$fit"
  [ "$margins" = - ] || printf 'Margins=%s\r\n' "$margins" >>"$dir/report.ini"
  case_dir[$entry]=$dir
  check_case "$dir" >"$dir.verdict" &
done
wait

for entry in "${cases[@]}"; do
  read -r paper orientation fit margins <<<"$entry"
  case_name="$paper $orientation, FitToWidth=$fit, Margins=$margins: every row on one page, the captions above whole rows"
  verdict=$(cat "${case_dir[$entry]}.verdict")
  if [ -n "$verdict" ]; then fail "$verdict"; else pass; fi
done

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
