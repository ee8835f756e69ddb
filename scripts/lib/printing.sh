# Printing through the GTK printer dialog to a PDF file, and the PDF read back, for the program
# tests and the benchmarks. Source after scripts/lib/xvfb.sh.

# print_to_file PID WINDOW: chooses the first printer of the process's GTK printer dialog WINDOW,
# "Print to File" under a bare X server, and prints to its default file: output.pdf in the user's
# documents folder, or in the working folder when none is set (the tests keep HOME and the working
# folder one). The list fills a moment after the dialog shows, and Return prints only once a
# printer is chosen: both are tried until the dialog goes. Sets PRESSED_AT and PRESSES as
# press_until_gone does.
print_to_file() { press_until_gone "$1" "$2" Down Return; }

# pdf_pages FILE: the page count of a complete PDF; nothing for any other file, and no failure,
# for the callers under set -e.
pdf_pages() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Pages: *//p' || true; }

# page_text FILE PAGE: the text of one page of a PDF.
page_text() { pdftotext -q -layout -f "$2" -l "$2" "$1" - 2>/dev/null; }

# wait_for_pdf FILE: true once the file is a complete PDF (60 s at most).
wait_for_pdf() {
  local deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    [ -n "$(pdf_pages "$1")" ] && return 0
    sleep 0.1
  done
  return 1
}
