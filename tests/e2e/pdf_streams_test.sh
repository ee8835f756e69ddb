#!/usr/bin/env bash
# The compression of the PDF that -o writes, in a run of the real program against the test
# database: cairo 1.16 opens every compressed stream with zlib's default level (its deflate stream,
# src/cairo-deflate-stream.c), whose zlib header is 78 9c; the program has zlib's fastest level
# taken instead, whose header is 78 01. Every page's content stream must start with it, and so
# must every other compressed stream of the file.
set -u
program=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database

# stream_starts PDF [OBJECT]: the first two bytes, in hex, of the stream of the object numbered
# OBJECT in the PDF (of every compressed stream, one a line, when no object is named), for the
# streams that cairo writes as "N 0 obj", "<< /Length M 0 R", "/Filter /FlateDecode" ... "stream".
stream_starts() {
  local object=${2:-'\d+'} offset
  LC_ALL=C grep -a -b -z -o -P "\\n$object 0 obj\\n<< /Length \\d+ 0 R\\n   /Filter /FlateDecode\\n[^>]*>>\\nstream\\n\\K[\\s\\S]{2}" "$1" |
    LC_ALL=C grep -a -z -o '^[0-9]*' | tr '\0' '\n' | while read -r offset; do
      od -An -tx1 -j "$offset" -N 2 "$1" | tr -d ' \n'
      echo
    done
}

new_case "every page's content stream and every other stream starts with the fastest level's zlib header"
in_cp1251 report.html <<'HTML'
<html><body><h3>Остатки</h3><p><b>Жирный</b> и <i>курсив</i></p>
<QUERY_TABLE TableStatement='border=1' NameFields='Номер|Строка'>select seq, concat('строка ', seq) from seq_1_to_300</QUERY_TABLE>
</body></html>
HTML
settings "CaptionWindow=Сжатие" "FooterTemplate=Страница @PAGENUM@ из @PAGESCNT@" "TemplateFile=report.html"
(cd "$dir" && exec timeout 120 "$program" "${connection[@]}" -f report.ini -o report.pdf >"$dir.out" 2>"$dir.err")
status=$?
pdf=$dir/report.pdf
pages=$(pdfinfo "$pdf" 2>/dev/null | sed -n 's/^Pages: *//p')
mapfile -t contents < <(LC_ALL=C grep -a -A 4 '^<< /Type /Page %' "$pdf" 2>/dev/null | sed -n 's|^ */Contents \([0-9]*\) 0 R$|\1|p')
page_starts=
for object in "${contents[@]}"; do page_starts+="$(stream_starts "$pdf" "$object") "; done
all_starts=$(stream_starts "$pdf" | sort | uniq -c | sed 's/^ *//' | tr '\n' ' ')
if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif [ -z "$pages" ] || [ "$pages" -lt 3 ]; then fail "$pages pages"
elif [ "${#contents[@]}" != "$pages" ]; then fail "${#contents[@]} content streams for $pages pages"
elif [ "$page_starts" != "$(printf '7801 %.0s' $(seq "$pages"))" ]; then fail "the page streams start with $page_starts"
elif ! [[ $all_starts =~ ^[0-9]+\ 7801\ $ ]] || [ "${all_starts%% *}" -le "$pages" ]; then
  fail "the compressed streams start with: $all_starts"
else pass; fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
