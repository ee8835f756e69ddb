#include "print/paper_geometry.h"

#include <wx/gtk/print.h>
#include <wx/math.h>
#include <wx/print.h>

GtkPageSetup* NewPageSetupOf(GtkPrintSettings* settings)
{
    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_orientation(setup, gtk_print_settings_get_orientation(settings));
    if (GtkPaperSize* paper = gtk_print_settings_get_paper_size(settings))
    {
        gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
        gtk_paper_size_free(paper);
    }
    return setup;
}

PaperGeometry PaperGeometryOf(const wxPrintData& data)
{
    wxPrintData copy(data);
    copy.ConvertToNative();
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(copy.GetNativeData());
    GtkPageSetup* setup = native ? NewPageSetupOf(native->GetPrintConfig()) : gtk_page_setup_new();
    // A print job's DC is made of the data read back from GTK's settings, whose resolution is
    // 300 dpi unless they name one: the quality's 1200 dpi is lost on the way.
    copy.ConvertFromNative();
    PaperGeometry geometry;
    // wxGTK's printer DC takes its resolution from the quality.
    const int quality = copy.GetQuality();
    geometry.resolution = quality < 0 ? (1 << (quality + 4)) * 150 : quality;
    // The sizes as wxGtkPrinterDCImpl computes them from its print context's page setup.
    geometry.pixels.x = wxRound(gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS) * geometry.resolution / 72.0);
    geometry.pixels.y = wxRound(gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS) * geometry.resolution / 72.0);
    geometry.mm.x = wxRound(gtk_page_setup_get_paper_width(setup, GTK_UNIT_MM));
    geometry.mm.y = wxRound(gtk_page_setup_get_paper_height(setup, GTK_UNIT_MM));
    g_object_unref(setup);
    return geometry;
}
