/*
 * Stands in for another DC while wxHtml parses, so that most words can be measured later in one
 * batch on several threads. A word that can wait gets a negative width as a placeholder, which
 * names its place in m_pending; other text is measured at once through the measured DC and usually
 * kept by font and text. When the parse is done and before layout, MeasureWords measures the
 * batch, checks a sample against the measured DC, and writes the real sizes over the placeholders
 * in the cell tree. The measured DC, its graphics context and the parser are held by reference and
 * must outlive this object.
 */
#include "print/measuring_dc.h"

#include "print/html_cell_access.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <wx/dcgraph.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>
#include <wx/html/htmlcell.h>
#include <wx/html/winpars.h>

namespace {

// Words kept at most, about 100 bytes each. A report's numbers are mostly met once, and past this a
// word is measured without being kept.
constexpr std::size_t kMostKeptWords = 65536;

// Measured on a 20,000-row table, the preview's parse spent 37% of its time measuring words, each
// through a Pango layout of its own on one thread; 8 threads take it to a few percent.
constexpr unsigned kMostThreads = 8;
// A second thread starts at 8192 waiting words; below that the calling thread measures them all.
constexpr std::size_t kLeastWordsPerThread = 4096;

// The first words measured both ways: one difference and every word is measured by the DC itself.
constexpr std::size_t kWordsCompared = 64;

// The external leading stays 0 for words measured on the threads, which is harmless because a
// caller asking for it is not made to wait.
struct Extents
{
    wxCoord width = 0, height = 0, descent = 0, externalLeading = 0;
};

// Each wchar_t is taken as a whole code point. False, for a surrogate or a value past 0x10FFFF,
// leaves out half filled; the caller then measures the text at once and keeps nothing under it.
bool EncodeUtf8(const wxString& text, std::string& out)
{
    out.clear();
    // Enough for plain ASCII; other text may grow the buffer further.
    out.reserve(text.length());
    for (const wchar_t wide : text.wx_str() ? std::wstring_view(text.wx_str(), text.length()) : std::wstring_view())
    {
        const auto c = std::uint32_t(wide);
        if (c < 0x80)
        {
            out += char(c);
        }
        else if (c < 0x800)
        {
            // U+00E9 becomes C3 A9: the top bits 0xE9 >> 6 = 3 go in the first byte, the low six,
            // 0x29, in the second.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            if (c >= 0xD800 && c < 0xE000)
                return false;
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x110000)
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            return false;
        }
    }
    return true;
}

// How the class library's cairo context measures a word with Pango on a context made for it:
// the text's pixel size and the distance of its baseline from the bottom. Run on other threads,
// each with Pango's font map of its own, on an image surface like the DC's, with its matrix and
// font options.
class CairoWordMeasure
{
public:
    // The matrix and options are set before the layout is made, because Pango takes them from the
    // cairo context at that moment. The surface is one pixel since nothing is drawn on it. Build
    // and use the object on the same thread: the layout comes from that thread's own font map.
    CairoWordMeasure(const cairo_matrix_t& matrix, const cairo_font_options_t* options)
    {
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        m_cairo = cairo_create(m_surface);
        cairo_set_matrix(m_cairo, &matrix);
        cairo_set_font_options(m_cairo, options);
        m_layout = pango_cairo_create_layout(m_cairo);
    }
    ~CairoWordMeasure()
    {
        g_object_unref(m_layout);
        cairo_destroy(m_cairo);
        cairo_surface_destroy(m_surface);
    }
    CairoWordMeasure(const CairoWordMeasure&) = delete;
    CairoWordMeasure& operator=(const CairoWordMeasure&) = delete;

    // The one layout serves word after word; font and text are both replaced each time, so nothing
    // carries over.
    Extents Measure(const PangoFontDescription* font, const std::string& utf8)
    {
        pango_layout_set_font_description(m_layout, font);
        pango_layout_set_text(m_layout, utf8.data(), int(utf8.size()));
        int width = 0, height = 0;
        pango_layout_get_pixel_size(m_layout, &width, &height);
        PangoLayoutIter* iter = pango_layout_get_iter(m_layout);
        const int baseline = pango_layout_iter_get_baseline(iter);
        pango_layout_iter_free(iter);
        Extents extents;
        extents.width = width;
        extents.height = height;
        // The baseline comes in Pango units, 1024 to a pixel, measured from the top: 14336 is 14
        // pixels, so a height of 18 gives a descent of 4.
        extents.descent = height - PANGO_PIXELS(baseline);
        return extents;
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cairo;
    PangoLayout* m_layout;
};

}  // namespace

// The library's DC on a graphics context implements every drawing call; without a context none
// of them is reached, and only measuring, which goes to the measured DC, is asked for.
class TextMeasuringDC::Impl : public wxGCDCImpl
{
public:
    Impl(wxDC* owner, wxDC& measured, const wxHtmlWinParser& parser)
        : wxGCDCImpl(owner), m_measured(measured), m_parser(parser)
    {
        m_font = measured.GetFont();
        if (wxGraphicsContext* context = measured.GetGraphicsContext())
        {
            auto* cairo = static_cast<cairo_t*>(context->GetNativeContext());
            // Only an image surface is imitated by CairoWordMeasure. For any other, m_cairo stays
            // null, no word waits, and all measuring goes through the measured DC.
            if (cairo && cairo_surface_get_type(cairo_get_target(cairo)) == CAIRO_SURFACE_TYPE_IMAGE)
                m_cairo = cairo;
        }
        // As the library's cairo context scales every font it measures.
        GdkScreen* screen = gdk_screen_get_default();
        // At a screen resolution of 120 the factor is 1.25, at 96 it is 1.
        m_fontScaling = screen ? float(gdk_screen_get_resolution(screen) / 96.0) : 1.0f;
    }

    void SetFont(const wxFont& font) override
    {
        // The measured DC is not told yet: SyncFont sets its font when something is measured here.
        // The cached index belonged to the old font, so it must go with it.
        m_font = font;
        m_fontIndex = kNoFont;
    }

    wxCoord GetCharHeight() const override
    {
        SyncFont(m_font);
        return m_measured.GetCharHeight();
    }
    wxCoord GetCharWidth() const override
    {
        SyncFont(m_font);
        return m_measured.GetCharWidth();
    }
    wxSize GetPPI() const override { return m_measured.GetPPI(); }
    int GetDepth() const override { return m_measured.GetDepth(); }
    bool CanGetTextExtent() const override { return true; }

    void MeasureWords(wxHtmlContainerCell& root);

protected:
    void DoGetSize(int* width, int* height) const override { m_measured.GetSize(width, height); }
    void DoGetSizeMM(int* width, int* height) const override { m_measured.GetSizeMM(width, height); }

    void DoGetTextExtent(const wxString& text, wxCoord* width, wxCoord* height, wxCoord* descent,
                         wxCoord* externalLeading, const wxFont* theFont) const override;

private:
    static constexpr std::size_t kNoFont = ~std::size_t(0);

    struct Key
    {
        std::size_t font;
        std::string text;  // UTF-8
        bool operator==(const Key& other) const { return font == other.font && text == other.text; }
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& key) const
        {
            // The multiplier is odd, so the same text in two fonts gets two different hashes.
            return std::hash<std::string_view>()(key.text) ^ (key.font * 0x9E3779B97F4A7C15ull);
        }
    };
    // A word is known either by its extents or, until MeasureWords, by its place in m_pending.
    struct Known
    {
        // For a waiting word this holds the placeholder, ready to be given out again.
        Extents extents;
        std::size_t pending = ~std::size_t(0);
    };
    struct Pending
    {
        std::size_t font;
        std::string text;
        Extents extents;
    };

    std::size_t FontIndex(const wxFont& font) const;
    void SyncFont(const wxFont& font) const;
    Extents MeasureHere(const wxFont& font, const wxString& text) const;
    bool MeasurePendingOnThreads();

    wxDC& m_measured;
    const wxHtmlWinParser& m_parser;
    // Borrowed from the measured DC's context, not owned; null means that no word may wait.
    cairo_t* m_cairo = nullptr;
    float m_fontScaling = 1.0f;
    // Fonts are only ever appended: m_words, m_pending and m_fontIndex refer to them by position.
    mutable std::vector<wxFont> m_fonts;
    mutable std::size_t m_fontIndex = kNoFont;
    mutable std::unordered_map<Key, Known, KeyHash> m_words;
    mutable std::vector<Pending> m_pending;
    // Scratch buffer, reused to spare an allocation for each lookup.
    mutable std::string m_utf8;
};

// The parser sets few fonts, each many times: a font is known by its index in m_fonts.
std::size_t TextMeasuringDC::Impl::FontIndex(const wxFont& font) const
{
    // The cache is for m_font alone, recognised by its address; a font passed in by the caller is
    // searched for every time.
    if (&font == &m_font && m_fontIndex != kNoFont)
        return m_fontIndex;
    std::size_t index = 0;
    while (index < m_fonts.size() && !(m_fonts[index] == font))
        ++index;
    if (index == m_fonts.size())
        m_fonts.push_back(font);
    if (&font == &m_font)
        m_fontIndex = index;
    return index;
}

void TextMeasuringDC::Impl::SyncFont(const wxFont& font) const
{
    // Comparing first avoids setting the same font again for each word.
    if (font.IsOk() && !(m_measured.GetFont() == font))
        m_measured.SetFont(font);
}

Extents TextMeasuringDC::Impl::MeasureHere(const wxFont& font, const wxString& text) const
{
    SyncFont(font);
    Extents extents;
    m_measured.GetTextExtent(text, &extents.width, &extents.height, &extents.descent, &extents.externalLeading);
    return extents;
}

void TextMeasuringDC::Impl::DoGetTextExtent(const wxString& text, wxCoord* width, wxCoord* height,
                                            wxCoord* descent, wxCoord* externalLeading,
                                            const wxFont* theFont) const
{
    const wxFont& font = theFont ? *theFont : m_font;
    Extents extents;
    if (!font.IsOk() || !EncodeUtf8(text, m_utf8))
    {
        m_measured.GetTextExtent(text, &extents.width, &extents.height, &extents.descent,
                                 &extents.externalLeading, theFont);
    }
    else
    {
        Key key{FontIndex(font), m_utf8};
        const auto known = m_words.find(key);
        // Only a word cell asks for the descent, and nothing reads a cell's size before its
        // layout: such a word can wait.
        const bool canWait =
            m_cairo && descent && !externalLeading && m_parser.GetScriptMode() == wxHTML_SCRIPT_NORMAL;
        // A waiting word met again gets the same placeholder, so its cells share one entry. If
        // this caller cannot wait, the placeholder must not reach it, and the word is measured
        // below instead.
        if (known != m_words.end() && (known->second.pending == ~std::size_t(0) || canWait))
        {
            extents = known->second.extents;
        }
        else if (canWait)
        {
            // The placeholder is a negative width: no measured text has one.
            const std::size_t place = m_pending.size();
            // Place 0 gives -1 and place 4 gives -5; the one taken off keeps the first place from
            // looking like a real width of 0. Height and descent stay 0 until MeasureWords.
            extents.width = -int(place) - 1;
            // The text is copied here because key may be moved from just below. Once m_words is
            // full, a repeated word gets a new entry each time, which costs memory but still
            // resolves.
            m_pending.push_back(Pending{key.font, key.text, {}});
            if (m_words.size() < kMostKeptWords)
                m_words.emplace(std::move(key), Known{extents, place});
        }
        else
        {
            extents = MeasureHere(font, text);
            // The real extents replace the placeholder for later callers. Cells that already hold
            // the placeholder are still served, since the entry in m_pending stays.
            if (known != m_words.end())
                known->second = Known{extents};
            else if (m_words.size() < kMostKeptWords)
                m_words.emplace(std::move(key), Known{extents});
        }
    }
    if (width)
        *width = extents.width;
    if (height)
        *height = extents.height;
    if (descent)
        *descent = extents.descent;
    if (externalLeading)
        *externalLeading = extents.externalLeading;
}

// Fills in the extents of all waiting words. False means that the sample disagreed with the
// measured DC and none of the results should be used.
bool TextMeasuringDC::Impl::MeasurePendingOnThreads()
{
    std::vector<PangoFontDescription*> fonts;
    for (const wxFont& font : m_fonts)
    {
        const wxFont scaled = m_fontScaling == 1.0f ? font : font.Scaled(m_fontScaling);
        // The copy outlives scaled, which goes at the end of each turn. The threads then read
        // plain descriptions and touch no wxFont, whose reference count is not made for sharing
        // between threads.
        fonts.push_back(pango_font_description_copy(scaled.GetNativeFontInfo()->description));
    }
    cairo_matrix_t matrix;
    cairo_get_matrix(m_cairo, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(m_cairo, options);

    const std::size_t count = m_pending.size();
    // 20,000 words give 20000 / 4096 = 4 threads if the machine has as many. hardware_concurrency
    // may return 0, hence the inner 1.
    const unsigned threads = unsigned(std::clamp<std::size_t>(count / kLeastWordsPerThread, 1,
                                                              std::max(1u, std::min(kMostThreads,
                                                                                    std::thread::hardware_concurrency()))));
    // With 4 threads, share 1 takes words 1, 5, 9 and so on. No two shares write the same element
    // and m_pending is not resized meanwhile, so no lock is needed.
    const auto measureShare = [&](unsigned share) {
        CairoWordMeasure measure(matrix, options);
        for (std::size_t i = share; i < count; i += threads)
            m_pending[i].extents = measure.Measure(fonts[m_pending[i].font], m_pending[i].text);
    };
    std::vector<std::thread> workers;
    for (unsigned share = 1; share < threads; ++share)
        workers.emplace_back(measureShare, share);
    measureShare(0);
    // All must be joined before the options and descriptions they read are freed.
    for (std::thread& worker : workers)
        worker.join();

    cairo_font_options_destroy(options);
    for (PangoFontDescription* font : fonts)
        pango_font_description_free(font);

    for (std::size_t i = 0; i < std::min(count, kWordsCompared); ++i)
    {
        const Extents here = MeasureHere(m_fonts[m_pending[i].font], wxString::FromUTF8(m_pending[i].text));
        const Extents& there = m_pending[i].extents;
        if (here.width != there.width || here.height != there.height || here.descent != there.descent)
            return false;
    }
    return true;
}

// root must hold every cell that was given a placeholder since the last call, because the places
// are forgotten at the end.
void TextMeasuringDC::Impl::MeasureWords(wxHtmlContainerCell& root)
{
    if (m_pending.empty())
        return;
    if (!MeasurePendingOnThreads())
    {
        for (Pending& word : m_pending)
            word.extents = MeasureHere(m_fonts[word.font], wxString::FromUTF8(word.text));
    }
    // A list of containers still to visit, instead of recursion, so that deep nesting does not use
    // up the stack.
    std::vector<wxHtmlContainerCell*> containers{&root};
    while (!containers.empty())
    {
        wxHtmlContainerCell* const container = containers.back();
        containers.pop_back();
        for (wxHtmlCell* cell = container->GetFirstChild(); cell; cell = cell->GetNext())
        {
            if (auto* inner = dynamic_cast<wxHtmlContainerCell*>(cell))
            {
                containers.push_back(inner);
                continue;
            }
            int& width = CellAccess::Width(*cell);
            if (width >= 0)
                continue;
            // Undoes the placeholder: -5 leads back to place 4.
            const Extents& extents = m_pending[std::size_t(-width - 1)].extents;
            width = extents.width;
            CellAccess::Height(*cell) = extents.height;
            CellAccess::Descent(*cell) = extents.descent;
        }
    }
    m_pending.clear();
    m_pending.shrink_to_fit();
    // Must be emptied along with m_pending: a placeholder left here would be given out again and
    // point to a place that is gone or taken by another word.
    m_words.clear();
}

// wxDC owns the Impl and deletes it; m_impl is kept to reach MeasureWords, which wxDC does not
// have. It is assigned before the members are initialised, so an initialiser on m_impl would
// overwrite it.
TextMeasuringDC::TextMeasuringDC(wxDC& measured, const wxHtmlWinParser& parser)
    : wxDC(m_impl = new Impl(this, measured, parser))
{
}

TextMeasuringDC::~TextMeasuringDC() = default;

void TextMeasuringDC::MeasureWords(wxHtmlContainerCell& root)
{
    m_impl->MeasureWords(root);
}
