// The paper that GTK prints on for a run's print settings, as a printer DC of a print job sees it.
#pragma once

#include <gtk/gtk.h>

#include <wx/gdicmn.h>

class wxPrintData;

// A new page setup of the settings' paper (the locale's default paper when they name none) and
// orientation, as the printer dialog takes them, and no printable margins, for an export of the
// print operation; the caller unrefs it.
GtkPageSetup* NewPageSetupOf(GtkPrintSettings* settings);

// The page as wxGTK's printer DC reports it on that paper: its resolution in pixels per inch (the
// print quality's), its size in those pixels and in whole millimetres.
struct PaperGeometry
{
    int resolution = 0;
    wxSize pixels;
    wxSize mm;
};

PaperGeometry PaperGeometryOf(const wxPrintData& data);

// The paper of data as it is turned, in millimetres.
void PaperMillimetres(const wxPrintData& data, double& width, double& height);
