#!/usr/bin/env bash
# A report styled by a <style> in its head and style= attributes against the same report written
# with the HTML attributes and tags that wxHtml knows, pair by pair of
# tests/data/styled_report/pairs.txt: both from the test database, through -o to a PDF and through
# the preview window, compared page by page by their pixels.
# Arguments: the program, and a folder for the pictures of pages that differ (test artifacts).
set -u
program=$(realpath "$1")
artifacts=${2:-}
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
use_test_database
pairs_file=$(dirname "$0")/../data/styled_report/pairs.txt
title_suffix=' (предварительный просмотр)'
caption='Стили и атрибуты'

# The preview is pictured from the X server's screen, where a window of a test running beside
# this one could stand over it: the test has a server of its own.
start_xvfb || exit 1
trap 'stop_xvfb; rm -rf "$work"' EXIT

# Pixels of two pictures of a page that differ by more than 10% in a channel. Both reports of
# every pair, laid out alike, measured 0 in the PDF at 100 dpi and in the preview at 70%; any one
# property left out of a styled part made 189 and more in the PDF, 82 and more in the preview
# (italics on three digits). A cell coloured by bgcolor has its words drawn one by one on a solid
# background, a cell coloured by a rule in runs of words, where a glyph may stand a pixel apart:
# 86 pixels on the first page in the PDF.
fuzz=10%
most_differing_pdf=120
most_differing_preview=20

# The pairs' parts as files $work/pairs/N.{name,rules,styled,attributes}, N from 1, and the names
# of the pairs marked for later, one a line, in $work/pairs/later.
mkdir -p "$work/pairs"
: >"$work/pairs/later"
pair_count=$(awk -v out="$work/pairs" '
  /^#( |$)/ { next }
  /^== later: / { later = 1; print substr($0, 11) >>(out "/later"); next }
  /^== / { later = 0; n++; part = "rules"; print substr($0, 4) >(out "/" n ".name"); next }
  later { next }
  /^-- styled$/ { part = "styled"; next }
  /^-- attributes$/ { part = "attributes"; next }
  n && !/^$/ { print >(out "/" n "." part) }
  END { print n + 0 }
' "$pairs_file")
all_pairs=$(seq "$pair_count")

# report_of PAIRS KIND: in UTF-8, the report of the pairs (their numbers, in order) as the kind,
# styled or attributes, writes them; a styled report holds the pairs' rules in its head.
report_of() {
  local n
  printf '<html><head>'
  if [ "$2" = styled ]; then
    printf '<style>\n'
    for n in $1; do cat "$work/pairs/$n.rules" 2>/dev/null; done
    printf '</style>'
  fi
  printf '</head><body>\n'
  for n in $1; do cat "$work/pairs/$n.$2"; done
  printf '</body></html>\n'
}

# write_reports PAIRS: styled.ini and attributes.ini in $dir, with their templates.
write_reports() {
  local kind
  for kind in styled attributes; do
    report_of "$1" "$kind" | in_cp1251 "$kind.html"
    printf '%s\r\n' PrintMetod=0 "CaptionWindow=$caption" "TemplateFile=$kind.html" | in_cp1251 "$kind.ini"
  done
  mkdir -p "$dir/temp"
}

# differing A B: how many pixels of the two pictures differ.
differing() { compare -metric AE -fuzz "$fuzz" "$1" "$2" null: 2>&1 | sed 's/ .*//'; }

# same_pictures PAGES NAME: true when each page's two pictures, $dir/styled-NAME-N.png and
# $dir/attributes-NAME-N.png, differ by no more pixels than allowed; says otherwise in $why, and
# leaves the pictures of a page that differs, and their difference, among the artifacts.
same_pictures() {
  local page count
  for page in $(seq "$1"); do
    count=$(differing "$dir/styled-$2-$page.png" "$dir/attributes-$2-$page.png")
    local most=$most_differing_preview
    [ "$2" = pdf ] && most=$most_differing_pdf
    if ! [ "$count" -le "$most" ] 2>/dev/null; then
      why="page $page: $count pixels differ"
      if [ -n "$artifacts" ]; then
        mkdir -p "$artifacts"
        cp "$dir/styled-$2-$page.png" "$dir/attributes-$2-$page.png" "$artifacts/"
        compare -fuzz "$fuzz" "$dir/styled-$2-$page.png" "$dir/attributes-$2-$page.png" "$artifacts/difference-$2-$page.png" 2>/dev/null
        why+=" (pictures in $artifacts)"
      fi
      return 1
    fi
  done
}

# pdf_pages_alike: both reports in $dir through -o to KIND.pdf, as many pages in each, and their
# pages alike at 100 dpi; says otherwise in $why. Sets $pages.
pdf_pages_alike() {
  local kind page
  for kind in styled attributes; do
    (cd "$dir" && exec timeout 120 "$program" "${connection[@]}" -f "$kind.ini" -o "$kind.pdf" \
      >"$dir/$kind.out" 2>"$dir/$kind.err")
    status=$?
    [ "$status" = 0 ] || { why="the $kind report: exit status $status: $(head -c 300 "$dir/$kind.err")"; return 1; }
  done
  pages=$(pdf_pages "$dir/styled.pdf")
  if [ -z "$pages" ] || [ "$pages" != "$(pdf_pages "$dir/attributes.pdf")" ]; then
    why="$pages pages styled, $(pdf_pages "$dir/attributes.pdf") with attributes"
    return 1
  fi
  for kind in styled attributes; do
    for page in $(seq "$pages"); do
      pdftoppm -r 100 -png -f "$page" -l "$page" -singlefile "$dir/$kind.pdf" "$dir/$kind-pdf-$page" ||
        { why="pdftoppm failed on page $page of the $kind PDF"; return 1; }
    done
  done
  same_pictures "$pages" pdf
}

# pairs_that_differ: each pair alone through -o; the names of those whose pages differ, with why.
pairs_that_differ() {
  local outer=$dir n
  for n in $all_pairs; do
    dir=$outer/pair-$n
    mkdir -p "$dir"
    write_reports "$n"
    artifacts='' pdf_pages_alike || printf '"%s" (%s); ' "$(cat "$work/pairs/$n.name")" "$why"
  done
  dir=$outer
}

# steady_picture WINDOW FILE: a picture of the window in FILE once two taken in turn, each after
# the program has gone back to wait for its user, are the same (10 s at most): the events of a
# new size or page may still be on their way when it is first seen waiting.
steady_picture() {
  local deadline=$((SECONDS + 10)) next=${2%.png}-next.png
  wait_until_idle && import -window "$1" "$2" || return 1
  while ((SECONDS < deadline)); do
    wait_until_idle && import -window "$1" "$next" || return 1
    [ "$(differing "$2" "$next")" = 0 ] && { rm -f "$next"; return 0; }
    mv "$next" "$2"
  done
  return 1
}

# preview_pictures KIND PAGES: the preview of the report of the kind, each page as the window
# shows it, in $dir/KIND-preview-N.png; true when all were taken and the preview closed with 0.
preview_pictures() {
  local kind=$1 w page picture deadline
  start "${connection[@]}" -f "$kind.ini"
  w=$(window_named "$pid" "$caption$title_suffix") || { wait_for_exit; return 1; }
  # The window of 650 x 500 shows the top half of the page at 70%; with no window manager on the
  # server, the program takes the size asked, which shows the whole page.
  xdotool windowmove --sync "$w" 0 0 windowsize --sync "$w" 650 900 mousemove 1200 1000
  for page in $(seq "$2"); do
    picture=$dir/$kind-preview-$page.png
    if [ "$page" = 1 ]; then
      picture_of_page "$w" "$picture"
    else
      press_key "$w" ctrl+Next
      # The key reaches the program a moment after xdotool has typed it.
      deadline=$((SECONDS + 10))
      while ((SECONDS < deadline)); do
        import -window "$w" "$picture" 2>/dev/null &&
          [ "$(differing "$picture" "$dir/$kind-preview-$((page - 1)).png")" != 0 ] && break
        sleep 0.05
      done
    fi
    if ! steady_picture "$w" "$picture" || [ "$(identify -format '%wx%h' "$picture" 2>/dev/null)" != 650x900 ]; then
      kill "$pid"
      wait_for_exit
      return 1
    fi
  done
  press_until_gone "$pid" "$w" Escape
  wait_for_exit
  [ "$status" = 0 ]
}

new_case "every pair through -o: the styled report's PDF pages look like those of the attribute report"
write_reports "$all_pairs"
if ! pdf_pages_alike; then
  fail "$why; the pairs that differ alone: $(pairs_that_differ)"
else pass; fi
# The attribute report's pages are the ones the preview is to show.
pdf_pages=$(pdf_pages "$dir/attributes.pdf")

new_case "every pair in the preview window: the styled report's pages look like those of the attribute report"
write_reports "$all_pairs"
if [ -z "$pdf_pages" ]; then fail "no page count from the PDF"
elif ! preview_pictures styled "$pdf_pages"; then fail "the styled report's preview (status $status): $(head -c 300 "$dir.err")"
elif ! preview_pictures attributes "$pdf_pages"; then fail "the attribute report's preview (status $status): $(head -c 300 "$dir.err")"
elif ! same_pictures "$pdf_pages" preview; then fail "$why"
else pass; fi

[ -s "$work/pairs/later" ] && echo "not compared yet: $(sed 's/$/; /' "$work/pairs/later" | tr -d '\n')"
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
