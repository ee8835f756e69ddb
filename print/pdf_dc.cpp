#include "print/pdf_dc.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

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
// colour, and go out together before anything that could cover them is drawn; measurements and
// laid-out words are kept. The measurements are the base class's, so the layout is the same, and
// every glyph stands where Pango would draw it: 6 s. Text is drawn after the lines gathered with
// it; where a line would cross a word (not in a table, where text stands inside the cells'
// padding) the line is below it.
constexpr std::size_t kMostKeptExtents = 16384;
constexpr std::size_t kMostKeptLayouts = 4096;

class PdfPrinterDCImpl : public wxGtkPrinterDCImpl
{
public:
    PdfPrinterDCImpl(wxPrinterDC* owner, const wxPrintData& data)
        : wxGtkPrinterDCImpl(owner, data), m_printContext(PrintContext(data))
    {
        if (m_printContext)
            m_pango = gtk_print_context_create_pango_context(m_printContext);
    }

    ~PdfPrinterDCImpl() override
    {
        for (PendingGlyphs& pending : m_glyphs)
            cairo_scaled_font_destroy(pending.font);
        ForgetLayouts();
        for (auto& font : m_fonts)
            pango_font_description_free(font.second);
        if (m_pango)
            g_object_unref(m_pango);
    }

    void SetFont(const wxFont& font) override
    {
        wxGtkPrinterDCImpl::SetFont(font);
        m_fontKey = font.IsOk() ? font.GetNativeFontInfoDesc() : wxString();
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
    void SetBackground(const wxBrush& brush) override
    {
        Flush();
        wxGtkPrinterDCImpl::SetBackground(brush);
    }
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
        CalcBoundingBox(x1, y1, x2, y2);
    }

    void DoDrawText(const wxString& text, wxCoord x, wxCoord y) override { DoDrawRotatedText(text, x, y, 0.0); }

    // The glyphs of the word's layout, as Pango would show them, join the pending glyphs of their
    // font and colour. A word Pango would draw more than glyphs for (an underline, a missing
    // glyph's box), or on a background of its own, is drawn at once as the base class does.
    void DoDrawRotatedText(const wxString& text, wxCoord x, wxCoord y, double angle) override
    {
        const bool plain = angle == 0.0 && m_backgroundMode != wxBRUSHSTYLE_SOLID && m_font.IsOk() && m_pango &&
                           m_textForegroundColour.IsOk();
        if (!plain || !AddGlyphs(Layout(text), x, y))
        {
            Flush();
            wxGtkPrinterDCImpl::DoDrawRotatedText(text, x, y, angle);
        }
    }

    void DoGetTextExtent(const wxString& string, wxCoord* width, wxCoord* height, wxCoord* descent,
                         wxCoord* externalLeading, const wxFont* theFont) const override
    {
        ExtentKey key{theFont && theFont->IsOk() ? theFont->GetNativeFontInfoDesc() : m_fontKey, m_scaleX, m_scaleY,
                      string};
        auto found = m_extents.find(key);
        if (found != m_extents.end())
            ++found->second.uses;
        else
        {
            Extent extent;
            wxGtkPrinterDCImpl::DoGetTextExtent(string, &extent.width, &extent.height, &extent.descent,
                                                &extent.externalLeading, theFont);
            if (m_extents.size() >= kMostKeptExtents)
                ForgetRare(m_extents, kMostKeptExtents, [](const Extent&) {});
            found = m_extents.emplace(std::move(key), extent).first;
        }
        if (width)
            *width = found->second.width;
        if (height)
            *height = found->second.height;
        if (descent)
            *descent = found->second.descent;
        if (externalLeading)
            *externalLeading = found->second.externalLeading;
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
    void DoDrawRectangle(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override
    {
        Flush();
        wxGtkPrinterDCImpl::DoDrawRectangle(x, y, width, height);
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
    struct Segment
    {
        wxCoord x1, y1, x2, y2;  // device units
    };
    struct PenLines
    {
        wxPen pen;
        std::vector<Segment> segments;
    };
    struct Extent
    {
        wxCoord width = 0, height = 0, descent = 0, externalLeading = 0;
        int uses = 1;
    };
    // The text is measured at the DC's scale in its font.
    struct ExtentKey
    {
        wxString font;
        double scaleX, scaleY;
        wxString text;
        bool operator==(const ExtentKey& other) const
        {
            return scaleX == other.scaleX && scaleY == other.scaleY && text == other.text && font == other.font;
        }
    };
    struct ExtentKeyHash
    {
        std::size_t operator()(const ExtentKey& key) const
        {
            const auto view = [](const wxString& text) { return std::wstring_view(text.wc_str(), text.length()); };
            return std::hash<std::wstring_view>()(view(key.text)) ^ (std::hash<double>()(key.scaleX) * 31) ^
                   (std::hash<double>()(key.scaleY) * 131) ^ (std::hash<std::wstring_view>()(view(key.font)) << 1);
        }
    };

    struct CachedLayout
    {
        PangoLayout* layout;
        bool plain;  // nothing but glyphs to show
        int width, height;
        int uses;
        std::vector<cairo_glyph_t> glyphs;                                // from the layout's origin
        std::vector<std::pair<std::size_t, cairo_scaled_font_t*>> fonts;  // from which glyph on
    };

    using LayoutKey = ExtentKey;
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

    // The font as the base class gives it to Pango: its size adjusted as the library does for
    // every printer DC.
    PangoFontDescription* FontDescription()
    {
        auto found = m_fonts.find(m_fontKey);
        if (found != m_fonts.end())
            return found->second;
        PangoFontDescription* description = pango_font_description_copy(m_font.GetNativeFontInfo()->description);
        const float size = pango_font_description_get_size(description) * GetFontPointSizeAdjustment(72.0);
        pango_font_description_set_size(description, static_cast<gint>(size));
        return m_fonts.emplace(m_fontKey, description).first->second;
    }

    // The word laid out as the base class lays it out to draw it: in its font, at the DC's scale.
    CachedLayout& Layout(const wxString& text)
    {
        LayoutKey key{m_fontKey, m_scaleX, m_scaleY, text};
        auto found = m_layouts.find(key);
        if (found != m_layouts.end())
        {
            ++found->second.uses;
            return found->second;
        }
        if (m_layouts.size() >= kMostKeptLayouts)
            ForgetRareLayouts();
        PangoLayout* layout = pango_layout_new(m_pango);
        pango_layout_set_font_description(layout, FontDescription());
        const wxScopedCharBuffer utf8 = text.utf8_str();
        pango_layout_set_text(layout, utf8, static_cast<int>(utf8.length()));
        m_font.GTKSetPangoAttrs(layout);
        auto* cairo = static_cast<cairo_t*>(GetCairoContext());
        cairo_save(cairo);
        cairo_scale(cairo, m_scaleX, m_scaleY);
        pango_cairo_update_layout(cairo, layout);
        cairo_restore(cairo);
        CachedLayout cached{layout, false, 0, 0, 1, {}, {}};
        pango_layout_get_pixel_size(layout, &cached.width, &cached.height);
        cached.plain = ReadGlyphs(cached);
        return m_layouts.emplace(std::move(key), std::move(cached)).first->second;
    }

    void ForgetLayouts()
    {
        for (auto& layout : m_layouts)
            g_object_unref(layout.second.layout);
        m_layouts.clear();
    }

    // Words met once since the last round, such as the numbers of a table's rows, make room; the
    // others stay for another round.
    template <typename Map, typename Release>
    static void ForgetRare(Map& kept, std::size_t most, Release release)
    {
        for (auto entry = kept.begin(); entry != kept.end();)
        {
            if (entry->second.uses > 1)
            {
                entry->second.uses = 0;
                ++entry;
                continue;
            }
            release(entry->second);
            entry = kept.erase(entry);
        }
        if (kept.size() >= most / 2)
        {
            for (auto& entry : kept)
                release(entry.second);
            kept.clear();
        }
    }

    // Pending glyphs hold their own references to the fonts, not to the layouts.
    void ForgetRareLayouts()
    {
        ForgetRare(m_layouts, kMostKeptLayouts, [](CachedLayout& cached) { g_object_unref(cached.layout); });
    }

    bool AddGlyphs(CachedLayout& cached, wxCoord x, wxCoord y)
    {
        if (!cached.plain)
            return false;
        // cairo leaves out what its clip hides entirely, and so must the glyphs gathered for one
        // call, or the text of the rows just below a page would stand, hidden, on that page too.
        wxRect clip;
        const wxRect text(x, y, cached.width, cached.height);
        if (DoGetClippingRect(clip) && !clip.Contains(text))
        {
            if (!clip.Intersects(text))
                return true;
            return false;
        }
        const double originX = LogicalToDeviceX(x) / m_scaleX;
        const double originY = LogicalToDeviceY(y) / m_scaleY;
        const wxColour& colour = m_textForegroundColour;
        for (std::size_t run = 0; run < cached.fonts.size(); ++run)
        {
            cairo_scaled_font_t* font = cached.fonts[run].second;
            const std::size_t end = run + 1 < cached.fonts.size() ? cached.fonts[run + 1].first : cached.glyphs.size();
            PendingGlyphs* pending = nullptr;
            for (PendingGlyphs& candidate : m_glyphs)
                if (candidate.font == font && candidate.colour == colour)
                    pending = &candidate;
            if (!pending)
            {
                m_glyphs.push_back(PendingGlyphs{cairo_scaled_font_reference(font), colour, {}});
                pending = &m_glyphs.back();
            }
            for (std::size_t i = cached.fonts[run].first; i < end; ++i)
                pending->glyphs.push_back(
                    cairo_glyph_t{cached.glyphs[i].index, originX + cached.glyphs[i].x, originY + cached.glyphs[i].y});
        }
        CalcBoundingBox(wxPoint(x, y), wxSize(cached.width, cached.height));
        return true;
    }

    // The glyphs that pango_cairo_show_layout would show, where it would show them: each run at
    // its logical position on its line's baseline, each glyph moved by its offsets.
    static bool ReadGlyphs(CachedLayout& cached)
    {
        if (pango_layout_get_attributes(cached.layout))
            return false;
        PangoLayoutIter* iter = pango_layout_get_iter(cached.layout);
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
            cached.fonts.emplace_back(cached.glyphs.size(), font);
            int position = logical.x;
            for (int i = 0; i < run->glyphs->num_glyphs; ++i)
            {
                const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
                if (glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG)
                    plain = false;
                else if (glyph.glyph != PANGO_GLYPH_EMPTY)
                    cached.glyphs.push_back(cairo_glyph_t{glyph.glyph,
                                                          double(position + glyph.geometry.x_offset) / PANGO_SCALE,
                                                          double(baseline + glyph.geometry.y_offset) / PANGO_SCALE});
                position += glyph.geometry.width;
            }
        } while (plain && pango_layout_iter_next_run(iter));
        pango_layout_iter_free(iter);
        return plain;
    }

    // Lines first, one stroke per pen in the order the pens were first used, with the pen's own
    // cairo state; then the glyphs, one call per font and colour, at the DC's scale, as Pango
    // shows them.
    void Flush()
    {
        auto* cairo = static_cast<cairo_t*>(GetCairoContext());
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
    std::unordered_map<wxString, PangoFontDescription*> m_fonts;
    std::unordered_map<LayoutKey, CachedLayout, ExtentKeyHash> m_layouts;
    std::vector<PenLines> m_lines;
    std::vector<PendingGlyphs> m_glyphs;
    wxString m_fontKey;
    mutable std::unordered_map<ExtentKey, Extent, ExtentKeyHash> m_extents;
};

}  // namespace

PdfPrinterDC::PdfPrinterDC(const wxPrintData& data) : wxPrinterDC(new PdfPrinterDCImpl(this, data)) {}
