#include "print/paper_geometry.h"

#include <wx/gtk/print.h>
#include <wx/math.h>
#include <wx/print.h>

// Without the paper's printable margins: GTK moves the drawing into those margins and wxGTK's
// printer DC moves it back by the left and top ones, where on a landscape page GTK had moved it by
// the portrait's bottom and left ones: an A4 landscape page was drawn 7.9 mm (its bottom margin
// less its left one) too far right. The report's own margins are measured from the paper's edges.
GtkPageSetup* NewPageSetupOf(GtkPrintSettings* settings)
{
    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_orientation(setup, gtk_print_settings_get_orientation(settings));
    if (GtkPaperSize* paper = gtk_print_settings_get_paper_size(settings))
    {
        gtk_page_setup_set_paper_size(setup, paper);
        gtk_paper_size_free(paper);
    }
    gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_POINTS);
    return setup;
}

namespace {

// The page setup of a print job of data, and data as that job's DC reads it back from GTK.
GtkPageSetup* NewPageSetupOf(wxPrintData& data)
{
    data.ConvertToNative();
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
    return native ? NewPageSetupOf(native->GetPrintConfig()) : gtk_page_setup_new();
}

}  // namespace

void PaperMillimetres(const wxPrintData& data, double& width, double& height)
{
    wxPrintData copy(data);
    GtkPageSetup* setup = NewPageSetupOf(copy);
    width = gtk_page_setup_get_paper_width(setup, GTK_UNIT_MM);
    height = gtk_page_setup_get_paper_height(setup, GTK_UNIT_MM);
    g_object_unref(setup);
}

PaperGeometry PaperGeometryOf(const wxPrintData& data)
{
    wxPrintData copy(data);
    GtkPageSetup* setup = NewPageSetupOf(copy);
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
