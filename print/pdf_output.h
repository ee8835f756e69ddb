// A printout's pages written straight into a PDF file, without a dialog.
#pragma once

#include <functional>
#include <string>

class wxPrintData;
class wxPrintout;
class wxString;

enum class PdfOutcome { Written, Failed, Stopped };

// The path that sends the PDF to standard output.
inline constexpr char kPdfToStandardOutput[] = "-";

// Draws every page of printout into path through GTK's own export of a print operation, on the
// same printer DC as a print job, so that the pages are those of printing; fonts are embedded and
// the text stays text. paper gives the paper size and orientation, title the PDF's title. The file
// is written under a temporary name beside path ("<path>.XXXXXX", mode 0666 less the umask) and
// renamed over path only once it is complete (it ends with the PDF trailer where the trailer
// says) and on the disk (fsync), so that a failed or stopped run leaves path as it was. An
// existing path must be a regular file, or a link to one: its file is replaced, and keeps its mode
// and, as far as this user may give it, its owner; anything else (a device, FIFO, socket, folder,
// a link to one or to nothing) is Failed and left untouched. path "-" writes the PDF to standard
// output, from a complete file in $TMPDIR (or /tmp) that is removed; Failed when a write fails.
// stopRequested is asked between pages; Stopped when it said yes. Needs a display (GTK).
PdfOutcome WritePdf(wxPrintout& printout, const wxPrintData& paper, const std::string& path, const wxString& title,
                    const std::function<bool()>& stopRequested);
