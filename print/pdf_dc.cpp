#include "print/pdf_dc.h"

#include "layout/utf8_text.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <wx/fontutil.h>
#include <wx/gtk/print.h>

namespace {

// Measured on a 20,000-row table (541 pages), the PDF took 15 s through GTK's printer DC: each
// cell draws its border as four lines, each a cairo stroke of its own, on which cairo's PDF
// surface spent 15 ms a page; every word, measured and then drawn, was laid out anew by Pango and
// became a text object of its own. Here lines are gathered per pen and glyphs per font and
// colour, and go out together before anything that could cover them is drawn; laid-out words are
// kept, and a word measured while the document was parsed is drawn from that layout's glyphs
// rather than laid out a second time (a row's numbers are met once each). The measurements are
// the base class's, so the layout is the same, and every glyph stands where Pango would draw it.
// Text is drawn after the lines gathered with it; where a line would cross a word (not in a
// table, where text stands inside the cells' padding) the line is below it.
constexpr std::size_t kMostKeptWords = 65536;

// A font's underline and line-through, in the layout's units, which are the DC's logical ones;
// positions are of the top of the line, upwards from the baseline.
struct TextLineMetrics
{
    bool known = false;
    double underlinePosition = 0, underlineThickness = 0, strikePosition = 0, strikeThickness = 0;
};
// An underline or a line through a word, in device units.
struct TextLine
{
    wxColour colour;
    double x, y, width, height;
};

class PdfPrinterDCImpl : public wxGtkPrinterDCImpl
{
public:
    PdfPrinterDCImpl(wxPrinterDC* owner, const wxPrintData& data)
        : wxGtkPrinterDCImpl(owner, data), m_printContext(PrintContext(data))
    {
        if (!m_printContext)
            return;
        // As the base class's layout was made a moment ago.
        m_pango = gtk_print_context_create_pango_context(m_printContext);
        pango_cairo_update_context(Cairo(), m_pango);
        cairo_get_matrix(Cairo(), &m_measuringMatrix);
        m_measuringMatrix.x0 = m_measuringMatrix.y0 = 0;
    }

    ~PdfPrinterDCImpl() override
    {
        for (PendingGlyphs& pending : m_glyphs)
            cairo_scaled_font_destroy(pending.font);
        for (cairo_scaled_font_t* font : m_scaledFonts)
            cairo_scaled_font_destroy(font);
        for (PangoFontDescription* description : m_fontDescriptions)
            pango_font_description_free(description);
        if (m_pango)
            g_object_unref(m_pango);
    }

    void SetFont(const wxFont& font) override
    {
        wxGtkPrinterDCImpl::SetFont(font);
        m_fontIndex = font.IsOk() ? FontIndex(font) : kNoFont;
        m_measuringStyle = kNoStyle;
    }
    void SetUserScale(double x, double y) override
    {
        Flush();
        wxGtkPrinterDCImpl::SetUserScale(x, y);
    }
    void SetLogicalOrigin(wxCoord x, wxCoord y) override
    {
        Flush();
        wxGtkPrinterDCImpl::SetLogicalOrigin(x, y);
    }
    void SetDeviceOrigin(wxCoord x, wxCoord y) override
    {
        Flush();
        wxGtkPrinterDCImpl::SetDeviceOrigin(x, y);
    }
    void SetAxisOrientation(bool xLeftRight, bool yBottomUp) override
    {
        Flush();
        wxGtkPrinterDCImpl::SetAxisOrientation(xLeftRight, yBottomUp);
    }
    void SetLogicalFunction(wxRasterOperationMode function) override
    {
        Flush();
        wxGtkPrinterDCImpl::SetLogicalFunction(function);
    }
    // GTK's printer DC paints the whole page, under what is drawn already, in the brush it is
    // given; wxHtml sets the background of every cell with a background colour, which then filled
    // the rest of the page. On the other DCs the brush is only what Clear() paints, and Clear()
    // paints nothing on a page.
    void SetBackground(const wxBrush& brush) override { m_backgroundBrush = brush; }
    void Clear() override
    {
        Flush();
        wxGtkPrinterDCImpl::Clear();
    }
    void DestroyClippingRegion() override
    {
        Flush();
        wxGtkPrinterDCImpl::DestroyClippingRegion();
    }
    void EndPage() override
    {
        Flush();
        wxGtkPrinterDCImpl::EndPage();
    }

    void KeepMeasuredWords(bool keep) { m_keepMeasured = keep; }

protected:
    void DoDrawLine(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2) override
    {
        if (m_pen.IsTransparent())
            return;
        wxRect clip;
        const wxRect line = wxRect(wxPoint(x1, y1), wxPoint(x2, y2)).Inflate(m_pen.GetWidth());
        if (DoGetClippingRect(clip) && !clip.Intersects(line))
            return;
        PenLines* lines = nullptr;
        for (PenLines& pending : m_lines)
            if (pending.pen == m_pen)
                lines = &pending;
        if (!lines)
        {
            m_lines.push_back(PenLines{m_pen, {}});
            lines = &m_lines.back();
        }
        lines->segments.push_back(
            Segment{LogicalToDeviceX(x1), LogicalToDeviceY(y1), LogicalToDeviceX(x2), LogicalToDeviceY(y2)});
        AddInk(line);
        CalcBoundingBox(x1, y1, x2, y2);
    }

    void DoDrawText(const wxString& text, wxCoord x, wxCoord y) override { DoDrawRotatedText(text, x, y, 0.0); }

    // The glyphs of the word's layout, as Pango would show them, join the pending glyphs of their
    // font and colour; an underlined or struck word's lines join the pending text lines. A word
    // Pango would draw more than glyphs for (a missing glyph's box), or turned, is drawn at once
    // as the base class does. A word on a background of its own has that background drawn as a
    // rectangle first: GTK's printer DC fills it at the page's origin, and the path of that fill
    // takes the text there too, off the page (the words of a cell with a background colour
    // vanished).
    void DoDrawRotatedText(const wxString& text, wxCoord x, wxCoord y, double angle) override
    {
        if (m_backgroundMode == wxBRUSHSTYLE_SOLID && angle == 0.0 && m_textBackgroundColour.IsOk())
        {
            DrawTextBackground(text, x, y);
            m_backgroundMode = wxBRUSHSTYLE_TRANSPARENT;
            DoDrawRotatedText(text, x, y, 0.0);
            m_backgroundMode = wxBRUSHSTYLE_SOLID;
            return;
        }
        const bool gathered = angle == 0.0 && m_backgroundMode != wxBRUSHSTYLE_SOLID && m_fontIndex != kNoFont &&
                              m_pango && m_textForegroundColour.IsOk();
        const bool decorated = m_font.GetUnderlined() || m_font.GetStrikethrough();
        if (gathered && !decorated && ToUtf8(text) && DrawKeptWord(x, y))
            return;
        if (gathered && decorated)
        {
            DrawDecoratedWord(text, x, y);
            return;
        }
        Flush();
        wxGtkPrinterDCImpl::DoDrawRotatedText(text, x, y, angle);
        // The base class's layout, which measures text too, now has the matrix it drew with.
        m_measuringMatrix = ShapingMatrix(angle);
        m_measuringStyle = kNoStyle;
    }

    // Pango 1.50 takes a font's line metrics for the device's and divides them by the scale of the
    // transformation once more, so that GTK's printer DC drew underlines and lines through 3.5
    // times as thick as the font's own and as far from the baseline (measured at 300 dpi: 7 px
    // for 1.85, and a line-through above the text). The word is drawn without its lines, and they are
    // drawn here from the font's metrics taken without a transformation.
    void DrawDecoratedWord(const wxString& text, wxCoord x, wxCoord y)
    {
        if (!ToUtf8(text) || !DrawKeptWord(x, y))
        {
            const wxFont decorated = m_font;
            wxFont undecorated = m_font;
            undecorated.SetUnderlined(false);
            undecorated.SetStrikethrough(false);
            Flush();
            wxGtkPrinterDCImpl::SetFont(undecorated);
            wxGtkPrinterDCImpl::DoDrawRotatedText(text, x, y, 0.0);
            wxGtkPrinterDCImpl::SetFont(decorated);
            m_measuringMatrix = ShapingMatrix(0.0);
            m_measuringStyle = kNoStyle;
        }
        wxCoord width = 0, height = 0, descent = 0;
        DoGetTextExtent(text, &width, &height, &descent, nullptr, nullptr);
        const TextLineMetrics& metrics = LineMetrics(m_fontIndex);
        const double baseline = LogicalToDeviceY(y) + (height - descent) * m_scaleY;
        const double left = LogicalToDeviceX(x);
        const double right = LogicalToDeviceX(x + width);
        if (m_font.GetUnderlined())
            m_textLines.push_back(TextLine{m_textForegroundColour, left, baseline - metrics.underlinePosition * m_scaleY,
                                           right - left, metrics.underlineThickness * m_scaleY});
        if (m_font.GetStrikethrough())
            m_textLines.push_back(TextLine{m_textForegroundColour, left, baseline - metrics.strikePosition * m_scaleY,
                                           right - left, metrics.strikeThickness * m_scaleY});
    }

    const TextLineMetrics& LineMetrics(std::uint32_t font)
    {
        if (m_lineMetrics.size() <= font)
            m_lineMetrics.resize(m_fontDescriptions.size());
        TextLineMetrics& metrics = m_lineMetrics[font];
        if (metrics.known)
            return metrics;
        PangoContext* untransformed = pango_font_map_create_context(pango_context_get_font_map(m_pango));
        pango_cairo_context_set_resolution(untransformed, pango_cairo_context_get_resolution(m_pango));
        pango_cairo_context_set_font_options(untransformed, pango_cairo_context_get_font_options(m_pango));
        PangoFontMetrics* pango = pango_context_get_metrics(untransformed, m_fontDescriptions[font], nullptr);
        metrics.underlinePosition = double(pango_font_metrics_get_underline_position(pango)) / PANGO_SCALE;
        metrics.underlineThickness = double(pango_font_metrics_get_underline_thickness(pango)) / PANGO_SCALE;
        metrics.strikePosition = double(pango_font_metrics_get_strikethrough_position(pango)) / PANGO_SCALE;
        metrics.strikeThickness = double(pango_font_metrics_get_strikethrough_thickness(pango)) / PANGO_SCALE;
        metrics.known = true;
        pango_font_metrics_unref(pango);
        g_object_unref(untransformed);
        return metrics;
    }

    void DrawTextBackground(const wxString& text, wxCoord x, wxCoord y)
    {
        wxCoord width = 0;
        wxCoord height = 0;
        DoGetTextExtent(text, &width, &height, nullptr, nullptr, nullptr);
        const wxBrush brush = m_brush;
        const wxPen pen = m_pen;
        SetBrush(wxBrush(m_textBackgroundColour));
        SetPen(*wxTRANSPARENT_PEN);
        DoDrawRectangle(x, y, width, height);
        SetBrush(brush);
        if (pen.IsOk())
            SetPen(pen);
    }

    void DoGetTextExtent(const wxString& string, wxCoord* width, wxCoord* height, wxCoord* descent,
                         wxCoord* externalLeading, const wxFont* theFont) const override
    {
        const_cast<PdfPrinterDCImpl*>(this)->MeasureText(string, width, height, descent, externalLeading, theFont);
    }

    // Everything else that draws may cover lines drawn before it, so they go out first.
    bool DoFloodFill(wxCoord x, wxCoord y, const wxColour& colour, wxFloodFillStyle style) override
    {
        Flush();
        return wxGtkPrinterDCImpl::DoFloodFill(x, y, colour, style);
    }
    void DoGradientFillConcentric(const wxRect& rect, const wxColour& initial, const wxColour& dest,
                                  const wxPoint& centre) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoGradientFillConcentric(rect, initial, dest, centre);
    }
    void DoGradientFillLinear(const wxRect& rect, const wxColour& initial, const wxColour& dest,
                              wxDirection direction) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoGradientFillLinear(rect, initial, dest, direction);
    }
    void DoCrossHair(wxCoord x, wxCoord y) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoCrossHair(x, y);
    }
    void DoDrawArc(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2, wxCoord xc, wxCoord yc) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawArc(x1, y1, x2, y2, xc, yc);
    }
    void DoDrawEllipticArc(wxCoord x, wxCoord y, wxCoord w, wxCoord h, double start, double end) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawEllipticArc(x, y, w, h, start, end);
    }
    void DoDrawPoint(wxCoord x, wxCoord y) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawPoint(x, y);
    }
    void DoDrawLines(int n, const wxPoint points[], wxCoord xoffset, wxCoord yoffset) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawLines(n, points, xoffset, yoffset);
    }
    void DoDrawPolygon(int n, const wxPoint points[], wxCoord xoffset, wxCoord yoffset,
                       wxPolygonFillMode fillStyle) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawPolygon(n, points, xoffset, yoffset, fillStyle);
    }
    void DoDrawPolyPolygon(int n, const int count[], const wxPoint points[], wxCoord xoffset, wxCoord yoffset,
                           wxPolygonFillMode fillStyle) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawPolyPolygon(n, count, points, xoffset, yoffset, fillStyle);
    }
    // A filled rectangle without an outline, as the backgrounds of cells are, waits with the text
    // and lines unless it lies over some of them: a striped row's cells are then one rectangle,
    // and the words of a row one run, where every cell's background had ended the run (a 50,000-row
    // table with every other row coloured drew 125,000 fills, each flushing the words before it).
    void DoDrawRectangle(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override
    {
        const bool plainFill = m_brush.IsOk() && m_brush.GetStyle() == wxBRUSHSTYLE_SOLID &&
                               (!m_pen.IsOk() || m_pen.IsTransparent()) && m_logicalFunction == wxCOPY &&
                               width > 0 && height > 0;
        if (!plainFill)
        {
            Flush();
            wxGtkPrinterDCImpl::DoDrawRectangle(x, y, width, height);
            return;
        }
        const wxRect area(x, y, width, height);
        if (LiesOverInk(area))
            Flush();
        const wxColour colour = m_brush.GetColour();
        const double left = LogicalToDeviceX(x), top = LogicalToDeviceY(y);
        const double right = LogicalToDeviceX(x + width), bottom = LogicalToDeviceY(y + height);
        if (m_fills.empty() || m_fills.back().colour != colour)
            m_fills.push_back(PendingFills{colour, {}});
        std::vector<DeviceArea>& areas = m_fills.back().areas;
        DeviceArea* last = areas.empty() ? nullptr : &areas.back();
        if (last && last->top == top && last->bottom == bottom && last->right == left)
            last->right = right;
        else if (last && last->left == left && last->right == right && last->bottom == top)
            last->bottom = bottom;
        else
            areas.push_back(DeviceArea{left, top, right, bottom});
        CalcBoundingBox(x, y, x + width, y + height);
    }
    void DoDrawRoundedRectangle(wxCoord x, wxCoord y, wxCoord width, wxCoord height, double radius) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawRoundedRectangle(x, y, width, height, radius);
    }
    void DoDrawEllipse(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawEllipse(x, y, width, height);
    }
#if wxUSE_SPLINES
    void DoDrawSpline(const wxPointList* points) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawSpline(points);
    }
#endif
    bool DoBlit(wxCoord xdest, wxCoord ydest, wxCoord width, wxCoord height, wxDC* source, wxCoord xsrc,
                wxCoord ysrc, wxRasterOperationMode rop, bool useMask, wxCoord xsrcMask, wxCoord ysrcMask) override
    {
        Flush();
        return wxGtkPrinterDCImpl::DoBlit(xdest, ydest, width, height, source, xsrc, ysrc, rop, useMask, xsrcMask,
                                          ysrcMask);
    }
    void DoDrawIcon(const wxIcon& icon, wxCoord x, wxCoord y) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawIcon(icon, x, y);
    }
    void DoDrawBitmap(const wxBitmap& bitmap, wxCoord x, wxCoord y, bool useMask) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawBitmap(bitmap, x, y, useMask);
    }
    void DoSetClippingRegion(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoSetClippingRegion(x, y, width, height);
    }

private:
    static constexpr std::uint32_t kNoFont = ~std::uint32_t(0);
    static constexpr std::uint32_t kNoStyle = ~std::uint32_t(0);

    struct Segment
    {
        wxCoord x1, y1, x2, y2;  // device units
    };
    struct PenLines
    {
        wxPen pen;
        std::vector<Segment> segments;
    };

    // In Pango units from the layout's origin; font indexes m_scaledFonts.
    struct PlacedGlyph
    {
        std::uint32_t index;
        std::int32_t x, y;
        std::uint32_t font;
    };
    // One layout of a word: its extents as the base class measures them, and the glyphs that
    // pango_cairo_show_layout would show for it.
    struct Word
    {
        std::int32_t width = 0, height = 0, descent = 0;
        std::uint16_t uses = 1;
        std::uint16_t measured = 0;
        std::uint32_t glyphCount = 0;
        bool drawable = false;  // nothing but glyphs to show
        std::unique_ptr<PlacedGlyph[]> glyphs;
    };
    // A word is laid out in a font at a transformation (without its translation); measuring and
    // drawing share a layout when their transformations are the same.
    struct Style
    {
        std::uint32_t font;
        cairo_matrix_t matrix;
    };
    using Words = std::unordered_map<StyledWord, Word, StyledWordHash>;  // styles index m_styles

    // Pango takes a layout to be the same at any transformation while metrics are not hinted, as
    // in a print context, but loads the fonts again for it, at sizes rounded to 1/1024 of a
    // device pixel; the glyphs agree once positions are rounded to whole pixels. That is checked
    // for every font on the first words laid out both ways before a measurement's glyphs are
    // drawn with the drawing's font, and one difference keeps the font from it.
    struct FontMapping
    {
        static constexpr std::uint32_t kUnknown = ~std::uint32_t(0);
        static constexpr std::uint32_t kDiffers = kUnknown - 1;
        static constexpr std::uint16_t kAgreementsToTrust = 32;

        cairo_matrix_t matrix;
        std::vector<std::uint32_t> drawingFont;  // by the measuring font's index
        std::vector<std::uint16_t> agreements;

        bool Trusts(const Word& word) const
        {
            for (std::uint32_t i = 0; i < word.glyphCount; ++i)
            {
                const std::uint32_t font = word.glyphs[i].font;
                if (font >= drawingFont.size() || drawingFont[font] >= kDiffers || agreements[font] < kAgreementsToTrust)
                    return false;
            }
            return true;
        }

        void RecordAgreement(const Word& measured, const Word& drawn)
        {
            bool same = measured.glyphCount == drawn.glyphCount && measured.width == drawn.width &&
                        measured.height == drawn.height;
            for (std::uint32_t i = 0; i < measured.glyphCount; ++i)
            {
                const std::uint32_t font = measured.glyphs[i].font;
                if (font >= drawingFont.size())
                {
                    drawingFont.resize(font + 1, kUnknown);
                    agreements.resize(font + 1, 0);
                }
                if (!same)
                    continue;
                const PlacedGlyph& a = measured.glyphs[i];
                const PlacedGlyph& b = drawn.glyphs[i];
                if (drawingFont[font] == kUnknown)
                    drawingFont[font] = b.font;
                same = a.index == b.index && a.x == b.x && a.y == b.y && drawingFont[font] == b.font;
            }
            for (std::uint32_t i = 0; i < measured.glyphCount; ++i)
            {
                const std::uint32_t font = measured.glyphs[i].font;
                if (!same)
                    drawingFont[font] = kDiffers;
                else if (agreements[font] < kAgreementsToTrust)
                    ++agreements[font];
            }
        }
    };

    struct FontAlias
    {
        wxFont font;  // holds the font's data, whose address identifies it
        std::uint32_t index;
    };
    struct PendingGlyphs
    {
        cairo_scaled_font_t* font;
        wxColour colour;
        std::vector<cairo_glyph_t> glyphs;
    };

    static GtkPrintContext* PrintContext(const wxPrintData& data)
    {
        auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
        return native ? native->GetPrintContext() : nullptr;
    }

    cairo_t* Cairo() const { return static_cast<cairo_t*>(GetCairoContext()); }

    static bool SameLinearPart(const cairo_matrix_t& a, const cairo_matrix_t& b)
    {
        return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy;
    }

    // What pango_cairo_update_layout takes from cairo for the base class's drawing of text at
    // this angle: the transformation without its translation.
    cairo_matrix_t ShapingMatrix(double angle) const
    {
        cairo_t* cairo = Cairo();
        cairo_save(cairo);
        if (std::fabs(angle) > 0.00001)
            cairo_rotate(cairo, -angle * M_PI / 180.0);
        cairo_scale(cairo, m_scaleX, m_scaleY);
        cairo_matrix_t matrix;
        cairo_get_matrix(cairo, &matrix);
        cairo_restore(cairo);
        matrix.x0 = matrix.y0 = 0;
        return matrix;
    }
    // ShapingMatrix(0) as cairo_scale computes it, without cairo_save's allocation per word.
    cairo_matrix_t DrawingMatrix() const
    {
        cairo_matrix_t transformation, scale;
        cairo_get_matrix(Cairo(), &transformation);
        cairo_matrix_init_scale(&scale, m_scaleX, m_scaleY);
        cairo_matrix_multiply(&transformation, &scale, &transformation);
        transformation.x0 = transformation.y0 = 0;
        return transformation;
    }

    // The font as the base class gives it to Pango, its size adjusted as wxGTK does for every
    // printer DC; fonts are told apart by their data, and equal ones share an index.
    std::uint32_t FontIndex(const wxFont& font)
    {
        const wxObjectRefData* data = font.GetRefData();
        for (const FontAlias& alias : m_fontAliases)
            if (alias.font.GetRefData() == data)
                return alias.index;
        PangoFontDescription* description = pango_font_description_copy(font.GetNativeFontInfo()->description);
        const float size = pango_font_description_get_size(description) * GetFontPointSizeAdjustment(72.0);
        pango_font_description_set_size(description, static_cast<gint>(size));
        std::uint32_t index = 0;
        while (index < m_fontDescriptions.size() && !pango_font_description_equal(m_fontDescriptions[index], description))
            ++index;
        if (index == m_fontDescriptions.size())
            m_fontDescriptions.push_back(description);
        else
            pango_font_description_free(description);
        // A parser makes its fonts once; a bound keeps fonts made for each page from piling up.
        if (m_fontAliases.size() >= 64)
            m_fontAliases.clear();
        m_fontAliases.push_back(FontAlias{font, index});
        return index;
    }

    FontMapping& Mapping(const cairo_matrix_t& drawing)
    {
        for (FontMapping& mapping : m_fontMappings)
            if (SameLinearPart(mapping.matrix, drawing))
                return mapping;
        m_fontMappings.push_back(FontMapping{drawing, {}, {}});
        return m_fontMappings.back();
    }

    std::uint32_t StyleIndex(std::uint32_t font, const cairo_matrix_t& matrix)
    {
        for (std::uint32_t index = 0; index < m_styles.size(); ++index)
            if (m_styles[index].font == font && SameLinearPart(m_styles[index].matrix, matrix))
                return index;
        m_styles.push_back(Style{font, matrix});
        return static_cast<std::uint32_t>(m_styles.size() - 1);
    }

    bool ToUtf8(const wxString& text) { return ::ToUtf8(std::wstring_view(text.wx_str(), text.length()), m_probe.text); }

    void MeasureText(const wxString& string, wxCoord* width, wxCoord* height, wxCoord* descent,
                     wxCoord* externalLeading, const wxFont* theFont)
    {
        std::uint32_t style = kNoStyle;
        if (m_pango && !string.empty() && (theFont ? theFont->IsOk() : m_fontIndex != kNoFont) && ToUtf8(string))
        {
            if (theFont)
                style = StyleIndex(FontIndex(*theFont), m_measuringMatrix);
            else
            {
                if (m_measuringStyle == kNoStyle)
                    m_measuringStyle = StyleIndex(m_fontIndex, m_measuringMatrix);
                style = m_measuringStyle;
            }
        }
        if (style == kNoStyle)
        {
            wxGtkPrinterDCImpl::DoGetTextExtent(string, width, height, descent, externalLeading, theFont);
            return;
        }
        Word& word = FindWord(style);
        if (word.measured < UINT16_MAX)
            ++word.measured;
        if (width)
            *width = word.width;
        if (height)
            *height = word.height;
        if (descent)
            *descent = word.descent;
        if (externalLeading)
            *externalLeading = 0;
    }

    // The word of m_probe.text drawn from its measurement's layout where the fonts are known to
    // lay it out alike at the drawing's transformation, else from a layout made to draw it.
    // False where the base class must draw it.
    bool DrawKeptWord(wxCoord x, wxCoord y)
    {
        const cairo_matrix_t drawing = DrawingMatrix();
        const std::uint32_t drawingStyle = StyleIndex(m_fontIndex, drawing);
        if (m_measuringStyle == kNoStyle)
            m_measuringStyle = StyleIndex(m_fontIndex, m_measuringMatrix);
        Word* measured = nullptr;
        FontMapping* mapping = nullptr;
        if (m_measuringStyle != drawingStyle)
        {
            m_probe.style = m_measuringStyle;
            const auto found = m_words.find(m_probe);
            if (found != m_words.end() && found->second.drawable)
            {
                measured = &found->second;
                mapping = &Mapping(drawing);
                if (mapping->Trusts(*measured))
                {
                    if (!AddGlyphs(*measured, x, y, mapping->drawingFont.data()))
                        return false;
                    // A word measured once, such as a row's number, is not met again once drawn.
                    if (measured->measured == 1)
                        m_words.erase(found);
                    return true;
                }
            }
        }
        Word& drawn = FindWord(drawingStyle);
        if (!drawn.drawable)
            return false;
        if (measured)
            mapping->RecordAgreement(*measured, drawn);
        return AddGlyphs(drawn, x, y, nullptr);
    }

    // The word of m_probe.text in the style, laid out when it is not kept. Once as many words are
    // kept as may be, a new one is laid out into m_unkept and not kept: a long report measures
    // every word before it draws the first, in the order it draws them, so the words kept first
    // are the ones to keep.
    Word& FindWord(std::uint32_t style)
    {
        m_probe.style = style;
        auto found = m_words.find(m_probe);
        if (found != m_words.end())
        {
            if (found->second.uses < UINT16_MAX)
                ++found->second.uses;
            return found->second;
        }
        if (!m_keepMeasured || m_words.size() >= kMostKeptWords)
        {
            m_unkept = LayOut(m_styles[style], m_probe.text);
            return m_unkept;
        }
        return m_words.emplace(m_probe, LayOut(m_styles[style], m_probe.text)).first->second;
    }

    // The text laid out as the base class lays it out, both to measure it (in a layout of the
    // print context, whose context took the transformation it was last drawn with) and to draw it
    // (after pango_cairo_update_layout): extents as it computes them from that layout, glyphs
    // where pango_cairo_show_layout puts them.
    Word LayOut(const Style& style, const std::string& utf8)
    {
        if (!m_pangoMatrixSet || !SameLinearPart(m_pangoMatrix, style.matrix))
        {
            const PangoMatrix matrix{style.matrix.xx, style.matrix.xy, style.matrix.yx, style.matrix.yy, 0, 0};
            pango_context_set_matrix(m_pango, &matrix);
            m_pangoMatrix = style.matrix;
            m_pangoMatrixSet = true;
        }
        PangoLayout* layout = pango_layout_new(m_pango);
        pango_layout_set_font_description(layout, m_fontDescriptions[style.font]);
        pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
        Word word;
        pango_layout_get_pixel_size(layout, &word.width, &word.height);
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        word.descent = word.height - PANGO_PIXELS(pango_layout_iter_get_baseline(iter));
        word.drawable = ReadGlyphs(iter, word);
        pango_layout_iter_free(iter);
        g_object_unref(layout);
        return word;
    }

    // Each run at its logical position on its line's baseline, each glyph moved by its offsets.
    bool ReadGlyphs(PangoLayoutIter* iter, Word& word)
    {
        std::vector<PlacedGlyph>& glyphs = m_glyphScratch;
        glyphs.clear();
        bool plain = true;
        do
        {
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
            if (!run)
                continue;
            PangoRectangle logical;
            pango_layout_iter_get_run_extents(iter, nullptr, &logical);
            const int baseline = pango_layout_iter_get_baseline(iter);
            cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
            if (!font)
            {
                plain = false;
                break;
            }
            const std::uint32_t fontIndex = ScaledFontIndex(font);
            int position = logical.x;
            for (int i = 0; i < run->glyphs->num_glyphs; ++i)
            {
                const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
                if (glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG)
                    plain = false;
                else if (glyph.glyph != PANGO_GLYPH_EMPTY)
                    glyphs.push_back(PlacedGlyph{glyph.glyph, position + glyph.geometry.x_offset,
                                                 baseline + glyph.geometry.y_offset, fontIndex});
                position += glyph.geometry.width;
            }
        } while (plain && pango_layout_iter_next_run(iter));
        if (!plain)
            return false;
        word.glyphCount = static_cast<std::uint32_t>(glyphs.size());
        word.glyphs.reset(new PlacedGlyph[glyphs.size()]);
        std::copy(glyphs.begin(), glyphs.end(), word.glyphs.get());
        return true;
    }

    // Layouts come and go; the fonts their glyphs are drawn in stay referenced here.
    std::uint32_t ScaledFontIndex(cairo_scaled_font_t* font)
    {
        for (std::uint32_t index = 0; index < m_scaledFonts.size(); ++index)
            if (m_scaledFonts[index] == font)
                return index;
        m_scaledFonts.push_back(cairo_scaled_font_reference(font));
        return static_cast<std::uint32_t>(m_scaledFonts.size() - 1);
    }

    bool AddGlyphs(const Word& word, wxCoord x, wxCoord y, const std::uint32_t* drawingFont)
    {
        // cairo leaves out what its clip hides entirely, and so must the glyphs gathered for one
        // call, or the text of the rows just below a page would stand, hidden, on that page too.
        wxRect clip;
        const wxRect text(x, y, word.width, word.height);
        if (DoGetClippingRect(clip) && !clip.Contains(text))
            return !clip.Intersects(text);
        const double originX = LogicalToDeviceX(x) / m_scaleX;
        const double originY = LogicalToDeviceY(y) / m_scaleY;
        const wxColour& colour = m_textForegroundColour;
        PendingGlyphs* pending = nullptr;
        for (std::uint32_t i = 0; i < word.glyphCount; ++i)
        {
            const PlacedGlyph& glyph = word.glyphs[i];
            cairo_scaled_font_t* font = m_scaledFonts[drawingFont ? drawingFont[glyph.font] : glyph.font];
            if (!pending || pending->font != font)
                pending = PendingFor(font, colour);
            pending->glyphs.push_back(cairo_glyph_t{glyph.index, originX + double(glyph.x) / PANGO_SCALE,
                                                    originY + double(glyph.y) / PANGO_SCALE});
        }
        AddInk(text);
        CalcBoundingBox(wxPoint(x, y), wxSize(word.width, word.height));
        return true;
    }

    PendingGlyphs* PendingFor(cairo_scaled_font_t* font, const wxColour& colour)
    {
        if (m_lastPending < m_glyphs.size() && m_glyphs[m_lastPending].font == font &&
            m_glyphs[m_lastPending].colour == colour)
            return &m_glyphs[m_lastPending];
        for (m_lastPending = 0; m_lastPending < m_glyphs.size(); ++m_lastPending)
            if (m_glyphs[m_lastPending].font == font && m_glyphs[m_lastPending].colour == colour)
                return &m_glyphs[m_lastPending];
        m_glyphs.push_back(PendingGlyphs{cairo_scaled_font_reference(font), colour, {}});
        return &m_glyphs.back();
    }

    // Lines first, one stroke per pen in the order the pens were first used, with the pen's own
    // cairo state; then the glyphs, one call per font and colour, at the DC's scale, as Pango
    // shows them.
    void Flush() override
    {
        cairo_t* cairo = Cairo();
        m_inkBands.clear();
        m_tallInk.clear();
        if (!m_fills.empty())
        {
            // The base class sets cairo's colour only when it differs from the one it set last.
            cairo_save(cairo);
            for (const PendingFills& fills : m_fills)
            {
                cairo_new_path(cairo);
                for (const DeviceArea& area : fills.areas)
                    cairo_rectangle(cairo, area.left, area.top, area.right - area.left, area.bottom - area.top);
                cairo_set_source_rgba(cairo, fills.colour.Red() / 255.0, fills.colour.Green() / 255.0,
                                      fills.colour.Blue() / 255.0, fills.colour.Alpha() / 255.0);
                cairo_fill(cairo);
            }
            cairo_restore(cairo);
            m_fills.clear();
        }
        if (!m_lines.empty())
        {
            const wxPen current = m_pen;
            for (const PenLines& lines : m_lines)
            {
                wxGtkPrinterDCImpl::SetPen(lines.pen);
                cairo_new_path(cairo);
                for (const Segment& segment : lines.segments)
                {
                    cairo_move_to(cairo, segment.x1, segment.y1);
                    cairo_line_to(cairo, segment.x2, segment.y2);
                }
                cairo_stroke(cairo);
            }
            m_lines.clear();
            if (current.IsOk())
                wxGtkPrinterDCImpl::SetPen(current);
        }
        if (!m_textLines.empty())
        {
            // The base class sets cairo's colour only when it differs from the one it set last.
            cairo_save(cairo);
            for (const TextLine& line : m_textLines)
            {
                cairo_new_path(cairo);
                cairo_set_source_rgba(cairo, line.colour.Red() / 255.0, line.colour.Green() / 255.0,
                                      line.colour.Blue() / 255.0, line.colour.Alpha() / 255.0);
                cairo_rectangle(cairo, line.x, line.y, line.width, line.height);
                cairo_fill(cairo);
            }
            cairo_restore(cairo);
            m_textLines.clear();
        }
        if (!m_glyphs.empty())
        {
            cairo_save(cairo);
            cairo_scale(cairo, m_scaleX, m_scaleY);
            for (PendingGlyphs& pending : m_glyphs)
            {
                cairo_set_source_rgba(cairo, pending.colour.Red() / 255.0, pending.colour.Green() / 255.0,
                                      pending.colour.Blue() / 255.0, pending.colour.Alpha() / 255.0);
                cairo_set_scaled_font(cairo, pending.font);
                cairo_show_glyphs(cairo, pending.glyphs.data(), static_cast<int>(pending.glyphs.size()));
                cairo_scaled_font_destroy(pending.font);
            }
            cairo_restore(cairo);
            m_glyphs.clear();
        }
    }

    GtkPrintContext* m_printContext = nullptr;
    PangoContext* m_pango = nullptr;
    cairo_matrix_t m_pangoMatrix{};
    bool m_pangoMatrixSet = false;
    // The transformation of the base class's layout, in which it measures text.
    cairo_matrix_t m_measuringMatrix{};
    std::uint32_t m_fontIndex = kNoFont;
    std::uint32_t m_measuringStyle = kNoStyle;  // of m_fontIndex at m_measuringMatrix
    std::vector<PangoFontDescription*> m_fontDescriptions;
    std::vector<FontAlias> m_fontAliases;
    std::vector<Style> m_styles;
    std::vector<cairo_scaled_font_t*> m_scaledFonts;
    std::vector<FontMapping> m_fontMappings;
    Words m_words;
    Word m_unkept;  // the last word laid out while m_words was full or not kept
    bool m_keepMeasured = true;
    StyledWord m_probe{kNoStyle, {}};
    std::vector<PlacedGlyph> m_glyphScratch;
    std::vector<PenLines> m_lines;
    // Rectangles waiting to be filled, drawn before the text and lines that wait with them, and
    // where those lie (logical units): a rectangle over one of them is drawn in its turn.
    struct DeviceArea
    {
        double left, top, right, bottom;
    };
    struct PendingFills
    {
        wxColour colour;
        std::vector<DeviceArea> areas;
    };
    std::vector<PendingFills> m_fills;
    // The areas of the waiting text and lines by the bands of kInkBand logical units they cross,
    // so that a rectangle is tested against those beside it only.
    static constexpr int kInkBand = 128;
    static constexpr int kMostInkBands = 16;
    std::unordered_map<int, std::vector<wxRect>> m_inkBands;
    std::vector<wxRect> m_tallInk;  // across more bands than kMostInkBands

    static int InkBand(int y) { return y >= 0 ? y / kInkBand : -((kInkBand - 1 - y) / kInkBand); }

    // What lies outside the clip is not drawn; a table's frame is drawn the table's height.
    void AddInk(wxRect area)
    {
        wxRect clip;
        if (DoGetClippingRect(clip))
            area.Intersect(clip);
        if (area.IsEmpty())
            return;
        const int first = InkBand(area.GetTop()), last = InkBand(area.GetBottom());
        if (last - first > kMostInkBands)
        {
            m_tallInk.push_back(area);
            return;
        }
        for (int band = first; band <= last; ++band)
            m_inkBands[band].push_back(area);
    }

    bool LiesOverInk(const wxRect& area) const
    {
        for (const wxRect& ink : m_tallInk)
        {
            if (ink.Intersects(area))
                return true;
        }
        for (int band = InkBand(area.GetTop()); band <= InkBand(area.GetBottom()); ++band)
        {
            const auto found = m_inkBands.find(band);
            if (found == m_inkBands.end())
                continue;
            for (const wxRect& ink : found->second)
            {
                if (ink.Intersects(area))
                    return true;
            }
        }
        return false;
    }
    std::vector<PendingGlyphs> m_glyphs;
    std::size_t m_lastPending = 0;
    std::vector<TextLine> m_textLines;
    std::vector<TextLineMetrics> m_lineMetrics;  // indexed as m_fontDescriptions

};

}  // namespace

PdfPrinterDC::PdfPrinterDC(const wxPrintData& data) : wxPrinterDC(new PdfPrinterDCImpl(this, data)) {}

namespace {

// GTK's printer DC of a print job drew a page of a 20,000-row table in 15 ms; the job's own DC
// comes from wxWidgets' factory.
class PrintJobDCFactory : public wxNativeDCFactory
{
public:
    wxDCImpl* CreatePrinterDC(wxPrinterDC* owner, const wxPrintData& data) override
    {
        return new PdfPrinterDCImpl(owner, data);
    }
};

}  // namespace

void UsePdfPrinterDCForPrintJobs()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The factory takes over the factory, and deletes the one before.
    wxDCFactory::Set(new PrintJobDCFactory);
}

bool IsPdfPrinterDC(const wxDC& dc)
{
    return dynamic_cast<const PdfPrinterDCImpl*>(dc.GetImpl()) != nullptr;
}

void KeepMeasuredWords(wxDC& dc, bool keep)
{
    if (auto* pdf = dynamic_cast<PdfPrinterDCImpl*>(dc.GetImpl()))
        pdf->KeepMeasuredWords(keep);
}
