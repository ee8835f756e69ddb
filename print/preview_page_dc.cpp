#include "print/preview_page_dc.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

namespace {

// A font's underline and line-through in Pango's units of its layout, positions of the top of
// the line upwards from the baseline.
struct TextLineMetrics
{
    int underlinePosition = 0, underlineThickness = 0, strikePosition = 0, strikeThickness = 0;
};

class PreviewPageDCImpl : public wxGCDCImpl
{
public:
    PreviewPageDCImpl(wxDC* owner, const wxMemoryDC& target) : wxGCDCImpl(owner, target)
    {
        // The preview's pages are laid out with the paper's unhinted metrics; drawn with the
        // screen's hinted ones, each word was wider at 70% and ate the blank after it.
        auto* cairo = static_cast<cairo_t*>(GetGraphicsContext()->GetNativeContext());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_get_font_options(cairo, options);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cairo, options);
        cairo_font_options_destroy(options);
    }

    // Pango 1.50 takes a font's line metrics for the device's and divides them by the scale of
    // the transformation once more: at the preview's scale of about 0.06 an underline or a line
    // through a word came out 22 device pixels thick whatever the zoom, and far below its word
    // (or out of sight). Words are drawn in the font without its lines, which are drawn here.
    void SetFont(const wxFont& font) override
    {
        m_underlined = font.IsOk() && font.GetUnderlined();
        m_struck = font.IsOk() && font.GetStrikethrough();
        if (!m_underlined && !m_struck)
        {
            wxGCDCImpl::SetFont(font);
            return;
        }
        m_decorated = Decorated(font);
        wxGCDCImpl::SetFont(m_fonts[m_decorated].undecorated);
    }

protected:
    void DoDrawText(const wxString& text, wxCoord x, wxCoord y) override
    {
        wxGCDCImpl::DoDrawText(text, x, y);
        if ((!m_underlined && !m_struck) || text.empty())
            return;
        wxCoord width = 0, height = 0, descent = 0;
        DoGetTextExtent(text, &width, &height, &descent, nullptr, nullptr);
        const TextLineMetrics& metrics = m_fonts[m_decorated].metrics;
        // On the whole pixel that the hinted glyphs stand on.
        const double baseline = std::round(LogicalToDeviceY(y) + (height - descent) * m_scaleY);
        const int left = LogicalToDeviceX(x);
        const int right = LogicalToDeviceX(x + width);
        if (m_underlined)
            FillDeviceLine(left, right, baseline - metrics.underlinePosition * m_scaleY / PANGO_SCALE,
                           metrics.underlineThickness * m_scaleY / PANGO_SCALE, m_textForegroundColour);
        if (m_struck)
            FillDeviceLine(left, right, baseline - metrics.strikePosition * m_scaleY / PANGO_SCALE,
                           metrics.strikeThickness * m_scaleY / PANGO_SCALE, m_textForegroundColour);
    }

    // wxHtml draws a border of 1 as lines of a pen 1 printer pixel wide, which the preview's
    // scale made a fraction of a device pixel: an antialiased grey a few steps from white.
    void DoDrawLine(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2) override
    {
        const bool thin = m_pen.IsOk() && !m_pen.IsTransparent() && m_pen.GetStyle() == wxPENSTYLE_SOLID &&
                          std::max(m_pen.GetWidth(), 1) * std::max(std::fabs(m_scaleX), std::fabs(m_scaleY)) < 1.0;
        if (!thin || (x1 != x2 && y1 != y2))
        {
            wxGCDCImpl::DoDrawLine(x1, y1, x2, y2);
            return;
        }
        wxGraphicsContext* context = GetGraphicsContext();
        const bool offset = context->OffsetEnabled();
        context->PushState();
        context->SetTransform(m_matrixOriginal);
        context->DisableOffset();
        context->SetPen(context->CreatePen(wxGraphicsPenInfo(m_pen.GetColour()).Width(1).Cap(wxCAP_PROJECTING)));
        // Along the middle of a row or column of pixels, which it covers whole.
        const double deviceX1 = LogicalToDeviceX(x1) + 0.5, deviceY1 = LogicalToDeviceY(y1) + 0.5;
        const double deviceX2 = LogicalToDeviceX(x2) + 0.5, deviceY2 = LogicalToDeviceY(y2) + 0.5;
        context->StrokeLine(deviceX1, deviceY1, deviceX2, deviceY2);
        context->EnableOffset(offset);
        context->PopState();
        context->SetPen(m_pen);
        CalcBoundingBox(x1, y1, x2, y2);
    }

private:
    struct DecoratedFont
    {
        wxFont font;  // holds the font's data, whose address identifies it
        wxFont undecorated;
        TextLineMetrics metrics;
    };

    // A parser makes its fonts once, and a page uses a few.
    std::size_t Decorated(const wxFont& font)
    {
        for (std::size_t index = 0; index < m_fonts.size(); ++index)
            if (m_fonts[index].font.GetRefData() == font.GetRefData())
                return index;
        if (m_fonts.size() >= 32)
            m_fonts.clear();
        DecoratedFont decorated{font, font, {}};
        decorated.undecorated.SetUnderlined(false);
        decorated.undecorated.SetStrikethrough(false);
        decorated.metrics = MetricsOf(font);
        m_fonts.push_back(decorated);
        return m_fonts.size() - 1;
    }

    // Taken without a transformation, from the font as wxWidgets' cairo context lays out its
    // text: scaled as the screen's resolution is to 96 dots an inch.
    static TextLineMetrics MetricsOf(const wxFont& font)
    {
        PangoFontDescription* description = pango_font_description_copy(font.GetNativeFontInfo()->description);
        GdkScreen* screen = gdk_screen_get_default();
        const double resolution = screen ? gdk_screen_get_resolution(screen) : -1;
        if (resolution > 0 && resolution != 96.0)
        {
            const double size = pango_font_description_get_size(description) * resolution / 96.0;
            if (pango_font_description_get_size_is_absolute(description))
                pango_font_description_set_absolute_size(description, size);
            else
                pango_font_description_set_size(description, static_cast<gint>(size));
        }
        PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        PangoFontMetrics* pango = pango_context_get_metrics(context, description, nullptr);
        TextLineMetrics metrics;
        metrics.underlinePosition = pango_font_metrics_get_underline_position(pango);
        metrics.underlineThickness = pango_font_metrics_get_underline_thickness(pango);
        metrics.strikePosition = pango_font_metrics_get_strikethrough_position(pango);
        metrics.strikeThickness = pango_font_metrics_get_strikethrough_thickness(pango);
        pango_font_metrics_unref(pango);
        g_object_unref(context);
        pango_font_description_free(description);
        return metrics;
    }

    // A line from left to right whose top is top (in device pixels), on whole pixels and at
    // least one thick.
    void FillDeviceLine(int left, int right, double top, double thickness, const wxColour& colour)
    {
        const double rows = std::max(1.0, std::round(thickness));
        const double firstRow = std::round(top + (thickness - rows) / 2);
        wxGraphicsContext* context = GetGraphicsContext();
        context->PushState();
        context->SetTransform(m_matrixOriginal);
        context->SetPen(*wxTRANSPARENT_PEN);
        context->SetBrush(wxBrush(colour.IsOk() ? colour : *wxBLACK));
        context->DrawRectangle(std::min(left, right), firstRow, std::abs(right - left), rows);
        context->PopState();
        context->SetPen(m_pen);
        context->SetBrush(m_brush);
    }

    bool m_underlined = false;
    bool m_struck = false;
    std::size_t m_decorated = 0;  // in m_fonts, while m_underlined or m_struck
    std::vector<DecoratedFont> m_fonts;
};

// The preview leaves its DC at the scale and origins the page was drawn with last, which a
// graphics context made on it would take for its own starting point.
wxMemoryDC& Unscaled(wxMemoryDC& target)
{
    target.SetUserScale(1, 1);
    target.SetLogicalScale(1, 1);
    target.SetLogicalOrigin(0, 0);
    target.SetDeviceOrigin(0, 0);
    target.SetAxisOrientation(true, false);
    return target;
}

}  // namespace

PreviewPageDC::PreviewPageDC(wxMemoryDC& target) : wxDC(new PreviewPageDCImpl(this, Unscaled(target))) {}
