#!/usr/bin/env bash
# The links of a report in its PDF (-o): the link annotations read back from the file's bytes
# (tests/support/pdf_links.awk) over the words pdftotext -bbox finds, their URIs, and the links
# inside the report that lead to the page of their anchor.
# Arguments: the program.
set -u
program=$(realpath "$1")
support=$(cd "$(dirname "$0")/../support" && pwd)
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database

links_of() { LC_ALL=C awk -f "$support/pdf_links.awk" "$1"; }

# words PDF: "PAGE XMIN YMIN XMAX YMAX WORD" for every word of the PDF.
words() {
  pdftotext -q -bbox "$1" - | awk '
    /<page / { page++ }
    /<word / {
      match($0, /xMin="[0-9.]*" yMin="[0-9.]*" xMax="[0-9.]*" yMax="[0-9.]*"/)
      box = substr($0, RSTART, RLENGTH); gsub(/[a-zA-Z]+="|"/, "", box)
      word = $0; sub(/.*">/, "", word); sub(/<\/word>.*/, "", word)
      print page, box, word
    }'
}

# covers LINKS WORDS PATTERN WORD...: nothing when every link whose target (its last field)
# matches PATTERN covers, on its page, the boxes of WORDs that stand there (within 1.5 pt; a
# link's area is whole points), one of each, and reaches no further than 1.5 pt beyond them;
# otherwise what does not. Each such link must cover all the WORDs.
covers() {
  local links=$1 words=$2 pattern=$3
  shift 3
  awk -v pattern="$pattern" -v wanted="$*" '
    FNR == NR { if ($1 == "link" && $NF ~ pattern) link[++links] = $0; next }
    { word_line[++words] = $0 }
    END {
      n = split(wanted, want, " ")
      if (!links) { print "no link to " pattern; exit }
      for (l = 1; l <= links; l++) {
        split(link[l], f, " ")
        page = f[2]; left = f[3]; top = f[4]; right = f[5]; bottom = f[6]
        minX = 1e9; maxX = -1e9; missing = 0
        for (i = 1; i <= n && !missing; i++) {
          found = 0
          for (w = 1; w <= words && !found; w++) {
            split(word_line[w], b, " ")
            if (b[1] == page && b[6] == want[i] && b[2] >= left - 1.5 && b[4] <= right + 1.5 &&
                b[3] >= top - 1.5 && b[5] <= bottom + 1.5) {
              found = 1
              if (b[2] < minX) minX = b[2]
              if (b[4] > maxX) maxX = b[4]
            }
          }
          if (!found) { print "link " link[l] " does not cover " want[i]; missing = 1 }
        }
        if (!missing && (left < minX - 1.5 || right > maxX + 1.5))
          print "link " link[l] " reaches beyond its words " minX " " maxX
      }
    }' <(printf '%s\n' "$links") <(printf '%s\n' "$words")
}

# leads_to LINKS WORDS LINK_TEXT_TARGET_PATTERN WORD: nothing when the link whose dest matches the
# pattern leads to a destination on the page of WORD, at most 1.5 pt below the word's top and
# less than a line above it; otherwise what is wrong.
leads_to() {
  awk -v pattern="$3" -v word="$4" '
    FNR == NR {
      if ($1 == "link" && $7 == "dest" && $8 ~ pattern) { name = $8; linked++ }
      if ($1 == "dest") { dest_page[$2] = $3; dest_top[$2] = $5 }
      next
    }
    $6 == word && !seen { seen = 1; page = $1; top = $3 }
    END {
      if (linked != 1) { print linked + 0 " links to " pattern; exit }
      if (!(name in dest_page)) { print "no destination " name; exit }
      if (!seen) { print "no word " word; exit }
      if (dest_page[name] != page) { print name " leads to page " dest_page[name] ", the word is on page " page; exit }
      if (dest_top[name] > top + 1.5 || dest_top[name] < top - 15)
        print name " leads to " dest_top[name] " pt, the word stands at " top
    }' <(printf '%s\n' "$1") <(printf '%s\n' "$2")
}

new_case "links: URIs, links inside the report and the header's and footer's, over their words"
in_cp1251 report.html <<'HTML'
<html><body><a name="begin"></a>
<p>Сайт: <a href="http://example.com/path?q=1&amp;r=(2)'\x">пример сайта</a> и <a href="#раздел">к разделу</a>,
<a href="#ячейка">к ячейке</a>.</p>
<p><a href="https://example.com/путь">русский адрес</a></p>
<table border=1><tr><td><a href="http://example.com/caption">Шапка</a></td></tr>
<QUERY_LABEL>set session group_concat_max_len = 1000000</QUERY_LABEL>
<QUERY_LABEL>select group_concat(concat('<tr><td><a href="http://example.com/row/', seq, '">ряд ', seq, '<', '/a><', '/td><', '/tr>') separator ' ') from seq_1_to_150</QUERY_LABEL>
</table>
<p><a name="раздел">Раздел</a> в конце</p>
<table border=1><tr><td id="ячейка">Ячейка</td></tr></table>
<p><a href="#begin">в начало</a>, <a href="#нигде">никуда</a></p>
</body></html>
HTML
settings "CaptionWindow=Ссылки" TemplateFile=report.html NotCreateTempFile=1 RepeatCaptions=1 \
  'HeaderTemplate=<a href="http://example.com/header">Верх</a> страницы @PAGENUM@' \
  'FooterTemplate=Страница @PAGENUM@, <a href="mailto:report@example.com">почта</a>'
(cd "$dir" && exec timeout 120 "$program" "${connection[@]}" -f report.ini -o report.pdf >"$dir.out" 2>"$dir.err")
status=$?
links=$(links_of "$dir/report.pdf")
all_words=$(words "$dir/report.pdf")
pages=$(pdf_pages "$dir/report.pdf")
path_utf8=$(printf 'путь' | od -An -tx1 | tr -d ' \n' | sed 's/../%&/g' | tr 'a-f' 'A-F')
count() { grep -c -F -e "$1" <<<"$links"; }
# The destination of an anchor whose name is not plain ASCII: each byte of its UTF-8 as "~XX".
dest_name() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | sed 's/../~&/g' | tr 'a-f' 'A-F'; }
row_problems() {
  # Every row's link covers its own words, and stands on the page where they are.
  local row why
  for row in 1 75 150; do
    why=$(covers "$links" "$all_words" "/row/$row\$" ряд "$row")
    [ -n "$why" ] && echo "$why"
  done
  [ "$(grep -c -E 'uri http://example.com/row/[0-9]+$' <<<"$links")" = 150 ] || echo "not 150 row links"
}
if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif [ -z "$pages" ] || [ "$pages" -lt 3 ]; then fail "$pages pages"
elif why=$(covers "$links" "$all_words" "q=1" пример сайта) && [ -n "$why" ]; then fail "$why"
# cairo writes the URI between parentheses as it stands: parentheses and a backslash go
# percent-encoded, as do the UTF-8 bytes of non-ASCII letters; the quote stays.
elif [ "$(count "uri http://example.com/path?q=1&r=%282%29'%5Cx")" != 1 ]; then fail "the URI: $links"
elif [ "$(count "uri https://example.com/$path_utf8")" != 1 ]; then fail "the Cyrillic URI: $links"
elif why=$(covers "$links" "$all_words" "example.com/путь|$path_utf8" русский адрес) && [ -n "$why" ]; then fail "$why"
elif [ "$(count "uri http://example.com/header")" != "$pages" ]; then fail "$(count "uri http://example.com/header") header links on $pages pages"
elif why=$(covers "$links" "$all_words" "/header\$" Верх) && [ -n "$why" ]; then fail "$why"
elif [ "$(count "uri mailto:report@example.com")" != "$pages" ]; then fail "$(count mailto:) footer links on $pages pages"
elif why=$(covers "$links" "$all_words" "mailto:" почта) && [ -n "$why" ]; then fail "$why"
elif [ "$(count "uri http://example.com/caption")" != "$pages" ]; then fail "$(count /caption) caption links on $pages pages"
elif why=$(row_problems) && [ -n "$why" ]; then fail "$why"
elif why=$(leads_to "$links" "$all_words" "^$(dest_name раздел)\$" Раздел) && [ -n "$why" ]; then fail "to <a name>: $why"
elif why=$(leads_to "$links" "$all_words" "^$(dest_name ячейка)\$" Ячейка) && [ -n "$why" ]; then fail "to <td id>: $why"
elif why=$(leads_to "$links" "$all_words" '^begin$' Сайт:) && [ -n "$why" ]; then fail "back to the start: $why"
# A link to a name that no anchor has leads nowhere, and makes no destination.
elif [ "$(count "dest $(dest_name нигде)")" != 1 ] || [ "$(grep -c '^dest ' <<<"$links")" != 3 ]; then
  fail "destinations: $(grep 'dest' <<<"$links")"
else pass; fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
