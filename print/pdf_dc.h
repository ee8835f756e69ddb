// The printer DC of a PDF file and of print jobs: GTK's printer DC, measuring and drawing exactly
// as it does, with less work for what a report draws most.
#pragma once

#include <wx/dcprint.h>

class wxPrintData;

// data must carry the GTK print context of the running operation, as for wxPrinterDC.
class PdfPrinterDC : public wxPrinterDC
{
public:
    explicit PdfPrinterDC(const wxPrintData& data);
};

// From now on wxWidgets' printer DCs (those of print jobs) are made the same way.
void UsePdfPrinterDCForPrintJobs();

// Whether dc measures and draws as PdfPrinterDC does.
bool IsPdfPrinterDC(const wxDC& dc);

// Whether a PdfPrinterDC keeps the words it measures from now on, to draw them from their layouts
// (the default); a layout that measures without drawing leaves them to the layouts that draw.
// Nothing for any other DC.
void KeepMeasuredWords(wxDC& dc, bool keep);
