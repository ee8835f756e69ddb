#!/usr/bin/env bash
# The report as a PDF file (-o / --pdf) and the page setup keys of the settings file, in runs of
# the real program against the test database, with and without a display. Every PDF is read back
# with pdfinfo, pdffonts and pdftotext.
# Arguments: the program, and a folder for the PDFs kept as test artifacts.
set -u
program=$(realpath "$1")
artifacts=${2:-}
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database
[ -n "$artifacts" ] && mkdir -p "$artifacts"

# numbered_template ROWS: a table with a caption row over ROWS rows "строка 1" to "строка ROWS".
numbered_template() {
  in_cp1251 report.html <<HTML
<html><body><h3>Остатки</h3>
<QUERY_TABLE TableStatement='border=1' NameFields='Номер|Наименование строки'>select seq, concat('строка ', seq) from seq_1_to_$1</QUERY_TABLE>
</body></html>
HTML
}

# A mark in the environment of every run, which the private X server inherits: the processes
# that carry it after the run are what the run left behind.
mark=reportprint-pdf-test-$$
left_behind() { grep -l -s -a -x -F "REPORTPRINT_TEST_RUN=$mark" --null-data /proc/[0-9]*/environ 2>/dev/null; }

# run [ARGS...]: the program in $dir with the test's connection, ended after 120 s at the latest;
# sets $status. NO_DISPLAY=1 runs it without any display.
run() {
  local env_args=(env)
  [ -n "${NO_DISPLAY:-}" ] && env_args+=(-u DISPLAY -u WAYLAND_DISPLAY)
  env_args+=(REPORTPRINT_TEST_RUN="$mark")
  (cd "$dir" && exec "${env_args[@]}" timeout 120 "$program" "${connection[@]}" "$@" >"$dir.out" 2>"$dir.err")
  status=$?
}

page_size() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Page size: *\([0-9.]* x [0-9.]*\) pts.*/\1/p'; }

# check_numbered PDF ROWS: every page says "k из N" with N the page count, and every row is there.
check_numbered() {
  local pdf=$1 rows=$2 count page missing=0 n text
  count=$(pdf_pages "$pdf")
  if [ -z "$count" ]; then echo "no PDF: $(head -c 300 "$dir.err")"; return 1; fi
  for ((page = 1; page <= count; page++)); do
    page_text "$pdf" "$page" | grep -q "^ *Страница $page из $count\$" || { echo "footer of page $page of $count"; return 1; }
  done
  text=$(pdftotext -q -layout "$pdf" -)
  for ((n = 1; n <= rows; n++)); do
    grep -q "строка $n\$" <<<"$text" || missing=$((missing + 1))
  done
  [ "$missing" = 0 ] || { echo "$missing of $rows rows missing"; return 1; }
}

numbered_settings() {
  settings "CaptionWindow=Остатки R&D" "FooterTemplate=Страница @PAGENUM@ из @PAGESCNT@" \
    "TemplateFile=report.html" "$@"
}

for method in 0 1 2; do
  new_case "-o with PrintMetod=$method writes every page, numbered, with no window and no report left in memory mode"
  numbered_template 300
  numbered_settings "PrintMetod=$method" NotCreateTempFile=1
  run -f report.ini -o report.pdf
  why=$(check_numbered "$dir/report.pdf" 300)
  if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif [ -n "$why" ]; then fail "$why"
  elif [ "$(pdf_pages "$dir/report.pdf")" -lt 3 ]; then fail "only $(pdf_pages "$dir/report.pdf") pages"
  elif [ -n "$(ls -A "$dir/temp")" ]; then fail "report files: $(ls "$dir/temp")"
  elif [ -s "$dir.err" ]; then fail "stderr: $(head -c 300 "$dir.err")"
  else pass; fi
done

pdf=$dir/report.pdf
new_case "the PDF's title is the caption, its fonts are embedded and its text is Cyrillic"
fonts=$(pdffonts "$pdf" 2>/dev/null | tail -n +3)
title=$(pdfinfo "$pdf" | sed -n 's/^Title: *//p')
if [ "$title" != "Остатки R&D" ]; then fail "title '$title'"
elif [ -z "$fonts" ] || awk '$(NF-4) != "yes" {bad = 1} END {exit !bad}' <<<"$fonts"; then fail "fonts: $fonts"
elif ! page_text "$pdf" 1 | grep -q "Номер *Наименование строки"; then fail "$(page_text "$pdf" 1 | head -5)"
else pass; fi
[ -n "$artifacts" ] && cp "$pdf" "$artifacts/report.pdf"

new_case "--pdf= from a report file without a display: a private X server, the same pages, none left afterwards"
numbered_template 300
numbered_settings PrintMetod=0
run -f report.ini --pdf=shown.pdf
shown_status=$status
NO_DISPLAY=1 run -f report.ini --pdf=headless.pdf
leftover=$(left_behind)
if [ "$shown_status" != 0 ] || [ "$status" != 0 ]; then fail "exit status $shown_status / $status: $(head -c 300 "$dir.err")"
elif [ -n "$leftover" ]; then fail "left running: $(for p in $leftover; do cat "${p%/environ}/cmdline" | tr '\0' ' '; echo; done)"
elif ! cmp -s <(pdftotext -q -layout "$dir/shown.pdf" -) <(pdftotext -q -layout "$dir/headless.pdf" -); then
  fail "the pages differ: $(pdf_pages "$dir/shown.pdf") and $(pdf_pages "$dir/headless.pdf") pages"
elif [ "$(pdftotext -q -bbox "$dir/shown.pdf" - | grep -c '<word')" != "$(pdftotext -q -bbox "$dir/headless.pdf" - | grep -c '<word')" ]; then
  fail "the words differ"
elif [ "$(ls "$dir/temp" | grep -c '\.html$')" != 2 ]; then fail "report files: $(ls "$dir/temp")"
else pass; fi

new_case "SIGTERM while the PDF is made without a display keeps the older PDF, stops the X server and ends by the signal"
numbered_template 20000
numbered_settings PrintMetod=0 NotCreateTempFile=1
printf 'the older file\n' >"$dir/report.pdf"
(cd "$dir" && exec env -u DISPLAY REPORTPRINT_TEST_RUN="$mark" "$program" "${connection[@]}" -f report.ini \
  -o report.pdf >"$dir.out" 2>"$dir.err") &
pid=$!
# GTK opens the temporary file before the pages are laid out, which takes seconds at this size.
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null && [ -z "$(ls "$dir" | grep '^report\.pdf\.')" ]; do sleep 0.05; done
server=$(left_behind | grep -v "^/proc/$pid/" | head -n 1)
kill -TERM "$pid"
wait_for_exit
# The server gets its own SIGTERM as the program dies of the signal; it takes a moment to go.
deadline=$((SECONDS + 10))
while ((SECONDS < deadline)) && [ -n "$(left_behind)" ]; do sleep 0.05; done
leftover=$(left_behind)
if [ "$status" != $((128 + 15)) ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif [ -z "$server" ]; then fail "no private X server was seen"
elif [ -n "$leftover" ]; then fail "left running: $leftover"
elif [ "$(cat "$dir/report.pdf")" != "the older file" ]; then fail "the older PDF was replaced"
elif [ -n "$(ls "$dir" | grep '^report\.pdf\.')" ]; then fail "a temporary file is left: $(ls "$dir")"
elif [ "$(logged)" != "Interrupted by signal 15: the PDF was not written" ]; then fail "error.log: $(logged)"
else pass; fi

new_case "a PDF in a missing folder is refused in error.log and on stderr, with 255"
numbered_template 10
numbered_settings PrintMetod=0 NotCreateTempFile=1
run -f report.ini -o no-such-folder/report.pdf
if [ "$status" != 255 ]; then fail "exit status $status"
elif [ "$(logged)" != "Not write file no-such-folder/report.pdf" ]; then fail "error.log: $(logged)"
elif [ "$(cat "$dir.err")" != "Not write file no-such-folder/report.pdf" ]; then fail "stderr: $(cat "$dir.err")"
else pass; fi

# The limit fails the PDF's writes as a full disk would.
new_case "a PDF over the file-size limit is removed, refused and keeps the older one"
numbered_template 3000
numbered_settings PrintMetod=0 NotCreateTempFile=1
printf 'the older file\n' >"$dir/report.pdf"
(cd "$dir" && ulimit -f 64 && exec "$program" "${connection[@]}" -f report.ini -o report.pdf >"$dir.out" 2>"$dir.err")
status=$?
if [ "$status" != 255 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif [ "$(cat "$dir/report.pdf")" != "the older file" ]; then fail "the older PDF was replaced"
elif [ -n "$(ls "$dir" | grep '^report\.pdf\.')" ]; then fail "a temporary file is left: $(ls "$dir")"
elif [ "$(logged)" != "Not write file report.pdf" ]; then fail "error.log: $(logged)"
else pass; fi

# pdf_complete FILE: FILE ends with the PDF trailer and its cross-reference table stands at the
# offset the trailer gives, so that no byte before it is missing or added.
pdf_complete() {
  local offset
  [ "$(tail -c 7 "$1")" = $'\n%%EOF' ] || return 1
  offset=$(tail -c 64 "$1" | sed -n '/^startxref$/{n;p;}')
  [[ $offset =~ ^[0-9]+$ ]] && [ "$(tail -c +$((offset + 1)) "$1" | head -c 5)" = xref ]
}

# refused NAME: why the run was no refusal of the PDF NAME (relative to $dir): status 255, "Not
# write file NAME" in error.log and alone on stderr, no temporary file left beside NAME.
refused() {
  local folder base
  folder=$(cd "$dir" && cd "$(dirname "$1")" && pwd)
  base=$(basename "$1")
  if [ "$status" != 255 ]; then echo "exit status $status: $(head -c 300 "$dir.err")"
  elif [ "$(logged)" != "Not write file $1" ]; then echo "error.log: $(logged)"
  elif [ "$(cat "$dir.err")" != "Not write file $1" ]; then echo "stderr: $(head -c 300 "$dir.err")"
  elif ls -A "$folder" | grep -q -F -e "$base."; then echo "a temporary file is left: $(ls -A "$folder" | grep -F -e "$base.")"
  fi
}

new_case "a complete PDF ends with its trailer, where the trailer says"
numbered_template 300
numbered_settings PrintMetod=0 NotCreateTempFile=1
run -f report.ini -o report.pdf
reference=$dir
size=$(stat -c %s "$reference/report.pdf" 2>/dev/null || echo 0)
if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif ! pdf_complete "$reference/report.pdf"; then fail "$(tail -c 64 "$reference/report.pdf")"
else pass; fi

# older_pdf_case NAME: a case with the template and settings of the complete PDF above, which
# stands in its folder as older.pdf.
older_pdf_case() {
  new_case "$1"
  cp "$reference/report.html" "$reference/report.ini" "$dir/"
  mkdir -p "$dir/temp"
  cp "$reference/report.pdf" "$dir/older.pdf"
}

# cairo reports a write that fails before the end, but loses the failure of its last writes: the
# limits cut the PDF at each of its last kilobytes. ulimit -f counts KiB, so the highest limit
# under the size cuts 1 to 1024 bytes off; the limit over it lets the same PDF through.
top=$(((size - 1) / 1024))
for ((limit = top + 1; limit > top - 6 && limit > 0; limit--)); do
  short=$((size - limit * 1024))
  if ((short <= 0)); then
    older_pdf_case "a file-size limit of $limit KiB, $((-short)) bytes over the PDF, lets it through"
  else
    older_pdf_case "a file-size limit of $limit KiB cuts the PDF $short bytes short: refused, the older PDF kept byte for byte"
  fi
  cp "$dir/older.pdf" "$dir/report.pdf"
  (cd "$dir" && ulimit -f "$limit" && exec timeout 120 "$program" "${connection[@]}" -f report.ini -o report.pdf \
    >"$dir.out" 2>"$dir.err")
  status=$?
  if ((short <= 0)); then
    if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
    elif ! pdf_complete "$dir/report.pdf" || [ "$(stat -c %s "$dir/report.pdf")" != "$size" ]; then
      fail "$(stat -c %s "$dir/report.pdf") bytes of $size"
    else pass; fi
  else
    why=$(refused report.pdf)
    if [ -n "$why" ]; then fail "$why"
    elif ! cmp -s "$dir/older.pdf" "$dir/report.pdf"; then fail "the older PDF was replaced ($(stat -c %s "$dir/report.pdf") bytes)"
    else pass; fi
  fi
done

# A full disk, on a tmpfs that holds the older PDF and room for the new one but for the last 1, 2
# or 3 pages of 4 KiB (tmpfs counts whole pages); with room for all of it the PDF is written.
disk=$work/disk
mkdir -p "$disk"
pages=$(((size + 4095) / 4096))
if ! mounted=$(mount -t tmpfs -o size=4096 tmpfs "$disk" 2>&1); then
  echo "skip: a full disk: no tmpfs can be mounted here ($mounted)"
else
  umount "$disk"
  trap 'umount "$disk" 2>/dev/null; rm -rf "$work"' EXIT
  for ((room = pages; room > pages - 3 && room > 0; room--)); do
    if ((room == pages)); then
      older_pdf_case "a disk with room for the whole PDF beside the older one lets it through"
    else
      older_pdf_case "a full disk cuts the PDF $((size - room * 4096)) bytes short: refused, the older PDF kept byte for byte"
    fi
    mount -t tmpfs -o size=$(((pages + room) * 4096)) tmpfs "$disk"
    cp "$dir/older.pdf" "$disk/report.pdf"
    run -f report.ini -o "$disk/report.pdf"
    if ((room == pages)); then
      if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
      elif ! pdf_complete "$disk/report.pdf"; then fail "$(stat -c %s "$disk/report.pdf") bytes of $size"
      else pass; fi
    else
      why=$(refused "$disk/report.pdf")
      if [ -n "$why" ]; then fail "$why"
      elif ! cmp -s "$dir/older.pdf" "$disk/report.pdf"; then fail "the older PDF was replaced ($(stat -c %s "$disk/report.pdf") bytes)"
      else pass; fi
    fi
    umount "$disk"
  done
fi

# Replacing any of these with a regular file would break what reads or writes through it; opening
# a FIFO to write would wait for a reader.
for target in /dev/full fifo full-link nowhere-link; do
  new_case "-o $target, which is no regular file, is refused and left as it was"
  numbered_template 10
  numbered_settings PrintMetod=0 NotCreateTempFile=1
  case $target in
    fifo) mkfifo "$dir/fifo" ;;
    full-link) ln -s /dev/full "$dir/full-link" ;;
    nowhere-link) ln -s nowhere.pdf "$dir/nowhere-link" ;;
  esac
  before=$(cd "$dir" && stat -c '%F %t:%T %a %u:%g %N' "$target")
  run -f report.ini -o "$target"
  after=$(cd "$dir" && stat -c '%F %t:%T %a %u:%g %N' "$target" 2>&1)
  why=$(refused "$target")
  if [ -n "$why" ]; then fail "$why"
  elif [ "$after" != "$before" ]; then fail "it became: $after"
  elif [ -e "$dir/nowhere.pdf" ]; then fail "the link's missing file was made"
  else pass; fi
done

new_case "an existing 0600 PDF of another owner keeps its mode and owner"
numbered_template 10
numbered_settings PrintMetod=0 NotCreateTempFile=1
printf 'the older file\n' >"$dir/report.pdf"
chmod 600 "$dir/report.pdf"
# Only root may give a file away; any other user keeps its own.
[ "$(id -u)" = 0 ] && chown 65534:65534 "$dir/report.pdf"
before=$(stat -c '%a %u:%g' "$dir/report.pdf")
run -f report.ini -o report.pdf
after=$(stat -c '%a %u:%g' "$dir/report.pdf")
if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif ! pdf_complete "$dir/report.pdf"; then fail "no complete PDF: $(head -c 100 "$dir/report.pdf")"
elif [ "$after" != "$before" ]; then fail "mode and owner $after instead of $before"
else pass; fi

new_case "-o LINK to a regular file replaces that file and keeps the link"
numbered_template 10
numbered_settings PrintMetod=0 NotCreateTempFile=1
mkdir "$dir/files"
printf 'the older file\n' >"$dir/files/report.pdf"
ln -s files/report.pdf "$dir/link.pdf"
run -f report.ini -o link.pdf
if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif [ "$(readlink "$dir/link.pdf")" != files/report.pdf ]; then fail "the link became: $(stat -c %F "$dir/link.pdf")"
elif ! pdf_complete "$dir/files/report.pdf"; then fail "no complete PDF: $(head -c 100 "$dir/files/report.pdf")"
elif ls -A "$dir" "$dir/files" | grep -q '\.pdf\.'; then fail "a temporary file is left: $(ls -A "$dir" "$dir/files")"
else pass; fi

# Messages on the way (refused statements, the cut-off right edge) go to stderr and error.log;
# standard output has the PDF's bytes alone, also from the private X server of a run without a display.
for display in with without; do
  new_case "-o - writes the PDF alone to standard output, $display a display"
  in_cp1251 report.html <<'HTML'
<html><body><QUERY_TABLE TableStatement='border=1'>select seq, concat('строка ', seq) from seq_1_to_200</QUERY_TABLE>
<QUERY_TABLE>select * from no_such_table</QUERY_TABLE>
<table border=1><tr><td>очень-длинное-слово-шире-страницы-очень-длинное-слово-шире-страницы-очень-длинное-слово-шире-страницы</td></tr></table>
</body></html>
HTML
  numbered_settings PrintMetod=0
  mkdir -p "$dir/tmp"
  if [ "$display" = with ]; then TMPDIR=$dir/tmp run -f report.ini -o -; else TMPDIR=$dir/tmp NO_DISPLAY=1 run -f report.ini -o -; fi
  why=$(check_numbered "$dir.out" 200)
  if [ "$status" != 1 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif [ "$(head -c 5 "$dir.out")" != "%PDF-" ] || ! pdf_complete "$dir.out"; then
    fail "standard output: $(head -c 100 "$dir.out" | tr -c '[:print:]' '.')...$(tail -c 64 "$dir.out" | tr -c '[:print:]' '.')"
  elif [ -n "$why" ]; then fail "$why"
  elif ! grep -q "ERROR QUERY" "$dir.err" || ! grep -q "cut off at its right edge in - " "$dir.err"; then
    fail "stderr: $(head -c 300 "$dir.err")"
  elif [ -e "$dir/-" ] || [ -n "$(ls -A "$dir/tmp")" ]; then fail "files left: $(ls -A "$dir" "$dir/tmp")"
  else pass; fi
done

new_case "-o - into a pipe that nobody reads any more ends with 255 and says so, without hanging"
numbered_template 300
numbered_settings PrintMetod=0 NotCreateTempFile=1
mkdir -p "$dir/tmp"
# A write end whose only reader is closed before the run starts, as after "| head -c 0".
mkfifo "$dir/pipe"
# shellcheck disable=SC2094
exec 3<>"$dir/pipe" 4>"$dir/pipe" 3<&-
(cd "$dir" && exec env TMPDIR="$dir/tmp" timeout 120 "$program" "${connection[@]}" -f report.ini -o - >&4 2>"$dir.err")
status=$?
exec 4>&-
why=$(refused -)
if [ -n "$why" ]; then fail "$why"
elif [ -e "$dir/-" ] || [ -n "$(ls -A "$dir/tmp")" ]; then fail "files left: $(ls -A "$dir" "$dir/tmp")"
else pass; fi

new_case "without Xvfb the run says what to install and ends with 255"
numbered_template 10
numbered_settings PrintMetod=0
(cd "$dir" && exec env -u DISPLAY PATH=/nonexistent LC_ALL=C.UTF-8 "$program" "${connection[@]}" -f report.ini \
  -o report.pdf >"$dir.out" 2>"$dir.err")
status=$?
if [ "$status" != 255 ]; then fail "exit status $status"
elif ! grep -q "apt-get install xvfb" "$dir.err"; then fail "stderr: $(cat "$dir.err")"
elif [ -e "$dir/report.pdf" ] || [ -n "$(ls "$dir/temp")" ]; then fail "files were written: $(ls "$dir" "$dir/temp")"
else pass; fi

# Points, as pdfinfo gives them; absent keys keep the system's paper, A4 in the C locale.
for row in "A4 portrait||595.276 x 841.89" "A5 landscape|PaperSize=A5 Orientation=Landscape|595.276 x 419.528" \
    "Letter|PaperSize=Letter|612 x 792" "Legal, named in lower case|PaperSize=legal|612 x 1008" \
    "A3|PaperSize=A3|841.89 x 1190.55" "B5 (ISO)|PaperSize=B5|498.898 x 708.661" \
    "an unknown paper and orientation|PaperSize=A0 Orientation=Sideways|595.276 x 841.89"; do
  IFS='|' read -r name keys size <<<"$row"
  new_case "page size: $name"
  numbered_template 100
  # shellcheck disable=SC2086
  numbered_settings PrintMetod=0 NotCreateTempFile=1 $keys
  run -f report.ini -o report.pdf
  why=$(check_numbered "$dir/report.pdf" 100)
  if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
  elif [ "$(page_size "$dir/report.pdf")" != "$size" ]; then fail "page size $(page_size "$dir/report.pdf")"
  elif [ -n "$why" ]; then fail "$why"
  else pass; fi
done

new_case "RepeatCaptions=1 puts the caption row on every page and counts the pages it adds"
numbered_template 400
numbered_settings PrintMetod=0 NotCreateTempFile=1
run -f report.ini -o plain.pdf
numbered_settings PrintMetod=0 NotCreateTempFile=1 RepeatCaptions=1
run -f report.ini -o repeated.pdf
plain=$(pdf_pages "$dir/plain.pdf")
repeated=$(pdf_pages "$dir/repeated.pdf")
captioned() { pdftotext -q -layout "$1" - | grep -c "Номер *Наименование строки"; }
why=$(check_numbered "$dir/repeated.pdf" 400)
if [ "$status" != 0 ] || [ -z "$plain" ] || [ -z "$repeated" ]; then fail "exit status $status, pages $plain / $repeated"
elif [ "$(captioned "$dir/plain.pdf")" != 1 ]; then fail "captions without the key: $(captioned "$dir/plain.pdf")"
elif [ "$(captioned "$dir/repeated.pdf")" != "$repeated" ]; then fail "captions on $(captioned "$dir/repeated.pdf") of $repeated pages"
elif [ -n "$why" ]; then fail "$why"
else
  bad=
  for ((page = 2; page <= repeated; page++)); do
    # The caption row stands right above the page's first row.
    first=$(page_text "$dir/repeated.pdf" "$page" | grep -m1 -A1 "Номер *Наименование строки" | tail -n 1)
    [[ $first =~ строка\ [0-9]+$ ]] || bad="page $page: '$first'"
  done
  if [ -n "$bad" ]; then fail "$bad"; else pass; fi
fi
[ -n "$artifacts" ] && cp "$dir/repeated.pdf" "$artifacts/repeated-captions.pdf"

new_case "RepeatCaptions=1 repeats a template table's first row, and a table block's only with its captions"
in_cp1251 report.html <<'HTML'
<html><body>
<QUERY_LABEL>set session group_concat_max_len = 1000000</QUERY_LABEL>
<table border=1><tr><td>Шапка таблицы шаблона</td></tr>
<QUERY_LABEL>select group_concat(concat('<tr><td>шаблон ', seq) separator ' ') from seq_1_to_200</QUERY_LABEL>
</table>
<QUERY_TABLE TableStatement='border=1'>select concat('блок ', seq) from seq_1_to_200</QUERY_TABLE>
</body></html>
HTML
numbered_settings PrintMetod=0 NotCreateTempFile=1 RepeatCaptions=1
run -f report.ini -o report.pdf
text=$(pdftotext -q -layout "$dir/report.pdf" -)
template_pages=$(grep -c "шаблон [0-9]" <<<"$text")
if [ "$status" != 0 ]; then fail "exit status $status"
elif [ "$(grep -c "Шапка таблицы шаблона" <<<"$text")" -lt 2 ]; then fail "the template table's first row once only"
elif [ "$(grep -c "^ *блок 1\$" <<<"$text")" != 1 ]; then fail "the block's first data row repeated: $(grep -c "блок 1\$" <<<"$text")"
elif [ "$template_pages" != 200 ]; then fail "$template_pages of 200 template rows"
else pass; fi

new_case "FitToWidth=1 puts a 12-column table whole on the page, without it the right part is cut off and logged"
columns=$(for i in $(seq 12); do printf "concat('Знач$i-', seq)"; [ "$i" -lt 12 ] && printf ', '; done)
names=$(for i in $(seq 12); do printf "Столбец$i"; [ "$i" -lt 12 ] && printf '|'; done)
printf "<html><body><QUERY_TABLE TableStatement='border=1' NameFields='%s'>select %s from seq_1_to_40</QUERY_TABLE></body></html>" \
  "$names" "$columns" | in_cp1251 report.html
numbered_settings PrintMetod=0 NotCreateTempFile=1
run -f report.ini -o cut.pdf
cut_log=$(logged)
rm -f "$dir/error.log"
numbered_settings PrintMetod=0 NotCreateTempFile=1 FitToWidth=1
run -f report.ini -o fitted.pdf
width=$(page_size "$dir/fitted.pdf" | cut -d' ' -f1)
# The right end of the last caption, in points from the page's left edge.
right=$(pdftotext -q -bbox -f 1 -l 1 "$dir/fitted.pdf" - | grep '>Столбец12<' | sed -n 's/.*xMax="\([0-9.]*\)".*/\1/p')
if [ "$status" != 0 ]; then fail "exit status $status"
elif [ -z "$right" ] || ! awk -v r="$right" -v w="$width" 'BEGIN {exit !(r < w - 60)}'; then fail "the last caption ends at '$right' of $width pt"
elif page_text "$dir/cut.pdf" 1 | grep -q "Столбец12"; then fail "nothing cut off without the key"
elif [ "$cut_log" != "The report is wider than the page and is cut off at its right edge in cut.pdf (FitToWidth=1 fits it to the page)" ]; then
  fail "error.log: $cut_log"
elif [ -e "$dir/error.log" ]; then fail "error.log when fitted: $(logged)"
elif [ "$(pdf_pages "$dir/fitted.pdf")" != 1 ]; then fail "$(pdf_pages "$dir/fitted.pdf") pages"
else pass; fi
[ -n "$artifacts" ] && cp "$dir/fitted.pdf" "$artifacts/fit-to-width.pdf"

new_case "on a display -o shows no window, not even for a statement that keeps it waiting"
# About 1.2 s of the server's time: with a preview, the statement's window and the rows' progress
# window would both show.
in_cp1251 report.html <<'HTML'
<html><body><QUERY_TABLE TableStatement='border=1'>select seq, concat('строка ', seq), sleep(0.003) from seq_1_to_400</QUERY_TABLE></body></html>
HTML
numbered_settings PrintMetod=0
start "${connection[@]}" -f report.ini -o report.pdf
shown=0
while kill -0 "$pid" 2>/dev/null; do
  [ -n "$(windows_of "$pid")" ] && shown=$((shown + 1))
  sleep 0.05
done
wait_for_exit
if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif [ "$shown" != 0 ]; then fail "windows were shown"
elif ! pdftotext -q "$dir/report.pdf" - | grep -q "строка 400"; then fail "rows missing"
else pass; fi

new_case "on a display -o with a missing settings file shows the usage on stderr, no box, and ends with 255"
start "${connection[@]}" -f missing.ini -o report.pdf
shown=0
deadline=$((SECONDS + 30))
while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
  [ -n "$(windows_of "$pid")" ] && shown=$((shown + 1))
  sleep 0.05
done
wait_for_exit
if [ "$status" != 255 ]; then fail "exit status $status (a box left it waiting?)"
elif [ "$shown" != 0 ]; then fail "a window was shown"
elif [ "$(head -n 1 "$dir.err")" != "Файл missing.ini не существует." ]; then fail "stderr: $(head -n 3 "$dir.err")"
else pass; fi

new_case "a refused statement still gives the PDF, with status 1"
in_cp1251 report.html <<'HTML'
<html><body><p>Перед</p><QUERY_TABLE>select * from no_such_table</QUERY_TABLE><p>После</p></body></html>
HTML
numbered_settings PrintMetod=0
run -f report.ini -o report.pdf
if [ "$status" != 1 ]; then fail "exit status $status"
elif ! page_text "$dir/report.pdf" 1 | grep -q "После"; then fail "$(page_text "$dir/report.pdf" 1)"
else pass; fi

# images PDF: the sizes of the pictures drawn in the PDF, "WxH" sorted and blank-separated.
images() { pdfimages -list "$1" 2>/dev/null | awk 'NR > 2 && $3 == "image" {print $4 "x" $5}' | sort | tr '\n' ' '; }

new_case "pictures in four formats, from the template's folder and then the working folder, are in a PDF made without a display"
mkdir -p "$dir/templates"
convert -size 80x60 xc:'#ff0000' "$dir/templates/logo.png"
convert -size 70x50 xc:'#0000ff' "$dir/templates/photo.jpg"
convert -size 60x40 xc:'#00c000' "$dir/templates/sign.gif"
convert -size 50x30 xc:'#ffff00' "BMP3:$dir/stamp.bmp"
# Sources read as a browser reads them: a byte as %xx, an absolute path as a file URL.
convert -size 40x40 xc:'#ff00ff' "$dir/templates/my seal.png"
convert -size 30x20 xc:'#00ffff' "$dir/absolute.png"
# The working folder's picture of the same name is not the one a browser shows with the template.
convert -size 20x20 xc:'#000000' "$dir/logo.png"
in_cp1251 templates/report.html <<HTML
<html><body><p>Картинки</p><img src="logo.png"> <img src="photo.jpg"> <img src="sign.gif"> <img src="stamp.bmp">
<img src="my%20seal.png"> <img src="file://$dir/absolute.png"></body></html>
HTML
settings "CaptionWindow=Картинки" "TemplateFile=templates/report.html" 'HeaderTemplate=<img src="sign.gif"> Шапка' \
  PrintMetod=0
# Without a display wxWidgets' box about the pictures stood on the private X server, and the run never ended.
NO_DISPLAY=1 run -f report.ini -o report.pdf
found=$(images "$dir/report.pdf")
if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif [ "$found" != "30x20 40x40 50x30 60x40 60x40 70x50 80x60 " ]; then fail "pictures: '$found'"
elif ! page_text "$dir/report.pdf" 1 | grep -q "Картинки"; then fail "$(page_text "$dir/report.pdf" 1)"
elif [ -e "$dir/error.log" ]; then fail "error.log: $(logged)"
elif [ -s "$dir.err" ]; then fail "stderr: $(head -c 300 "$dir.err")"
else pass; fi

new_case "a picture that cannot be decoded or read gives one line each in error.log and on stderr, the page without it, and status 0"
mkdir -p "$dir/templates"
convert -size 80x60 xc:'#ff0000' "$dir/templates/logo.png"
printf 'garbage, not a picture\n' >"$dir/templates/broken.png"
# Its header is a PNG's, so the format is recognised before the picture breaks off.
convert -size 300x300 plasma:fractal "$dir/whole.png"
head -c 200 "$dir/whole.png" >"$dir/templates/cut.png"
in_cp1251 templates/report.html <<'HTML'
<html><body><p>До</p><img src="broken.png"><img src="cut.png"><img src="missing.png"><img src="logo.png"><img src="broken.png"><p>После</p></body></html>
HTML
settings "CaptionWindow=Картинки" "TemplateFile=templates/report.html" 'HeaderTemplate=<img src="missing.png">Шапка' \
  'FooterTemplate=<img src="broken.png">Подвал' PrintMetod=0
NO_DISPLAY=1 run -f report.ini -o report.pdf
expected=$'Not load image broken.png\nNot load image cut.png\nNot load image missing.png'
text=$(page_text "$dir/report.pdf" 1)
if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif [ "$(logged)" != "$expected" ]; then fail "error.log: $(logged)"
elif [ "$(cat "$dir.err")" != "$expected" ]; then fail "stderr: $(head -c 300 "$dir.err")"
elif [ "$(images "$dir/report.pdf")" != "80x60 " ]; then fail "pictures: '$(images "$dir/report.pdf")'"
elif ! grep -q "Шапка" <<<"$text" || ! grep -q "После" <<<"$text" || ! grep -q "Подвал" <<<"$text"; then fail "$text"
else pass; fi

new_case "10,000 nested fonts in HeaderTemplate and FooterTemplate: the PDF has both, a line each in error.log, no temporary file"
numbered_template 10
deep=$(printf '<font size=+1>%.0s' $(seq 10000))
settings "CaptionWindow=Остатки" "TemplateFile=report.html" "HeaderTemplate=${deep}Шапка" \
  "FooterTemplate=${deep}Страница @PAGENUM@" PrintMetod=0 NotCreateTempFile=1
# This overflowed the stack in wxHtml's parser and left an empty report.pdf.XXXXXX.
run -f report.ini -o report.pdf
expected=$'Too deeply nested tags in the page header: 9500 dropped beyond depth 500 (8 for lists, 2 for pre)\nToo deeply nested tags in the page footer: 9500 dropped beyond depth 500 (8 for lists, 2 for pre)'
text=$(page_text "$dir/report.pdf" 1)
if [ "$status" != 0 ]; then fail "exit status $status: $(head -c 300 "$dir.err")"
elif ! grep -q "Шапка" <<<"$text" || ! grep -q "Страница 1" <<<"$text" || ! grep -q "строка 10" <<<"$text"; then
  fail "$text"
elif [ "$(logged)" != "$expected" ]; then fail "error.log: $(logged)"
elif [ "$(cat "$dir.err")" != "$expected" ]; then fail "stderr: $(head -c 300 "$dir.err")"
elif [ -n "$(ls "$dir" | grep '^report\.pdf\.')" ]; then fail "a temporary file is left: $(ls "$dir")"
else pass; fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
