#include "layout/measuring_dc.h"

#include "layout/html_cell_access.h"
#include "layout/layout_memory.h"
#include "layout/utf8_text.h"

#include <cairo-pdf.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <wx/dcgraph.h>
#include <wx/display.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>
#include <wx/html/htmlcell.h>
#include <wx/html/winpars.h>

namespace {

// Words kept at most, about 100 bytes each. A report's numbers are mostly met once, and past this a
// word is measured without being kept; the words that recur are met early.
constexpr std::size_t kMostKeptWords = 16384;

// Measured on a 20,000-row table, the preview's parse spent 37% of its time measuring words, each
// through a Pango layout of its own; on threads beside the parser (kMostMeasuringWorkers at most),
// the words are measured by the time it ends.
constexpr std::size_t kBlockWords = 2048;

// The first words measured both ways: one difference and every word is measured by the DC itself.
constexpr std::size_t kWordsCompared = 64;

struct Extents
{
    wxCoord width = 0, height = 0, descent = 0, externalLeading = 0;
};

// The two ways words are measured here: as wxWidgets' cairo context of an image measures them
// (the screen's DCs), or as GTK's print context and wxGTK's printer DC do (the paper's).
struct MeasureSetup
{
    bool paper = false;
    cairo_matrix_t matrix{1, 0, 0, 1, 0, 0};   // the screen context's
    cairo_font_options_t* options = nullptr;  // the screen context's; owned by the setup's holder
};

// wxGTK's printer DC sizes the fonts it is given for a 72 dpi Pango context, by the standard
// screen resolution: what the body's fonts are, measured on paper.
PangoFontDescription* PaperFontDescription(const wxFont& font)
{
    PangoFontDescription* description = pango_font_description_copy(font.GetNativeFontInfo()->description);
    const float size = pango_font_description_get_size(description) * (float(wxDisplay::GetStdPPIValue()) / 72.0f);
    pango_font_description_set_size(description, static_cast<gint>(size));
    return description;
}

// How a word is measured with Pango: the text's pixel size and the distance of its baseline from
// the bottom. Run on other threads too, each with Pango's font map of its own.
class CairoWordMeasure
{
public:
    explicit CairoWordMeasure(const MeasureSetup& setup)
    {
        if (setup.paper)
        {
            // As GTK's export of a PDF makes its print context's cairo context and Pango context
            // (gtk_print_context_create_pango_context), in which wxGTK's printer DC measures.
            m_surface = cairo_pdf_surface_create_for_stream(nullptr, nullptr, 1, 1);
            m_cairo = cairo_create(m_surface);
            PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
            cairo_font_options_t* unhinted = cairo_font_options_create();
            cairo_font_options_set_hint_metrics(unhinted, CAIRO_HINT_METRICS_OFF);
            pango_cairo_context_set_font_options(context, unhinted);
            cairo_font_options_destroy(unhinted);
            pango_cairo_context_set_resolution(context, 72);
            pango_cairo_update_context(m_cairo, context);
            m_layout = pango_layout_new(context);
            g_object_unref(context);
            return;
        }
        // As wxWidgets' cairo context of an image surface makes a layout for each word.
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        m_cairo = cairo_create(m_surface);
        cairo_set_matrix(m_cairo, &setup.matrix);
        cairo_set_font_options(m_cairo, setup.options);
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

    Extents Measure(const PangoFontDescription* font, const char* utf8, std::size_t length)
    {
        pango_layout_set_font_description(m_layout, font);
        pango_layout_set_text(m_layout, utf8, int(length));
        int width = 0, height = 0;
        pango_layout_get_pixel_size(m_layout, &width, &height);
        PangoLayoutIter* iter = pango_layout_get_iter(m_layout);
        const int baseline = pango_layout_iter_get_baseline(iter);
        pango_layout_iter_free(iter);
        Extents extents;
        extents.width = width;
        extents.height = height;
        extents.descent = height - PANGO_PIXELS(baseline);
        return extents;
    }
    Extents Measure(const PangoFontDescription* font, const std::string& utf8)
    {
        return Measure(font, utf8.data(), utf8.size());
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cairo;
    PangoLayout* m_layout;
};

// Words measured on worker threads while the parser goes on making more, a block at a time.
class WordMeasuringPool
{
public:
    struct Word
    {
        std::size_t font;
        std::string text;
        Extents extents;
    };

    explicit WordMeasuringPool(const MeasureSetup& setup) : m_setup(setup)
    {
        m_setup.options = setup.options ? cairo_font_options_copy(setup.options) : cairo_font_options_create();
        const unsigned cores = std::thread::hardware_concurrency();
        m_mostWorkers = std::clamp(cores > 1 ? cores - 1 : 1, 1u, kMostMeasuringWorkers);
    }
    ~WordMeasuringPool()
    {
        StopWorkers();
        for (PangoFontDescription* font : m_fonts)
            pango_font_description_free(font);
        cairo_font_options_destroy(m_setup.options);
    }
    WordMeasuringPool(const WordMeasuringPool&) = delete;
    WordMeasuringPool& operator=(const WordMeasuringPool&) = delete;

    // Fonts are numbered in the order they are added; the pool owns them.
    void AddFont(PangoFontDescription* font)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_fonts.push_back(font);
    }

    // The word's place, by which its extents are found once Finish has returned.
    std::size_t Add(std::size_t font, std::string text)
    {
        if (m_blocks.empty() || m_blocks.back()->size() == kBlockWords)
        {
            if (!m_blocks.empty())
                Publish(*m_blocks.back());
            m_blocks.push_back(std::make_unique<std::vector<Word>>());
            m_blocks.back()->reserve(kBlockWords);
        }
        m_blocks.back()->push_back(Word{font, std::move(text), {}});
        return (m_blocks.size() - 1) * kBlockWords + m_blocks.back()->size() - 1;
    }

    // Throws std::bad_alloc when a worker ran out of memory.
    void Finish()
    {
        if (m_finished)
            return;
        if (m_workers.empty())
        {
            // Too few words to be worth a thread, or no thread could be started.
            CairoWordMeasure measure(m_setup);
            for (const auto& block : m_blocks)
                MeasureBlock(measure, *block, m_fonts);
        }
        else
        {
            Publish(*m_blocks.back());
            StopWorkers();
        }
        m_finished = true;
        if (m_workerFailed)
            throw std::bad_alloc();
    }

    Word& At(std::size_t place) { return (*m_blocks[place / kBlockWords])[place % kBlockWords]; }
    std::size_t Size() const
    {
        return m_blocks.empty() ? 0 : (m_blocks.size() - 1) * kBlockWords + m_blocks.back()->size();
    }

private:
    // Once every block published is measured.
    void StopWorkers()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_noMoreBlocks = true;
        }
        m_ready.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    void Publish(std::vector<Word>& block)
    {
        std::size_t waiting = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(&block);
            waiting = m_queue.size();
        }
        // One worker more whenever blocks wait: each holds a Pango font map of its own, some
        // megabytes, which a short report should not pay for eight times.
        if (m_workers.empty() || (waiting > 1 && m_workers.size() < m_mostWorkers))
        {
            try
            {
                m_workers.emplace_back([this] { Work(); });
            }
            catch (const std::system_error&)
            {
                // Short of memory for a stack: the workers there are, or Finish, measure it.
            }
        }
        m_ready.notify_one();
    }

    void Work()
    {
        try
        {
            MeasureBlocks();
        }
        catch (const std::bad_alloc&)
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_workerFailed = true;
            m_queue.clear();
        }
    }

    void MeasureBlocks()
    {
        CairoWordMeasure measure(m_setup);
        std::vector<PangoFontDescription*> fonts;
        for (;;)
        {
            std::vector<Word>* block = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty() || m_noMoreBlocks; });
                if (m_queue.empty())
                    return;
                block = m_queue.front();
                m_queue.pop_front();
                fonts = m_fonts;
            }
            MeasureBlock(measure, *block, fonts);
        }
    }

    static void MeasureBlock(CairoWordMeasure& measure, std::vector<Word>& block,
                             const std::vector<PangoFontDescription*>& fonts)
    {
        for (Word& word : block)
            word.extents = measure.Measure(fonts[word.font], word.text);
    }

    MeasureSetup m_setup;
    std::vector<std::unique_ptr<std::vector<Word>>> m_blocks;  // filled by the parser's thread only
    std::vector<std::thread> m_workers;
    std::size_t m_mostWorkers = 1;
    bool m_finished = false;

    std::mutex m_mutex;  // guards what follows
    std::condition_variable m_ready;
    std::deque<std::vector<Word>*> m_queue;
    std::vector<PangoFontDescription*> m_fonts;
    bool m_noMoreBlocks = false;
    bool m_workerFailed = false;
};

// Like TextMeasuringDC's, a DC on no graphics context: the parser and the layout only measure.
class PaperMeasuringDCImpl : public wxGCDCImpl
{
public:
    PaperMeasuringDCImpl(wxDC* owner, int resolution, const wxSize& pagePixels, const wxSize& pageMm)
        : wxGCDCImpl(owner), m_measure(MeasureSetup{true, {1, 0, 0, 1, 0, 0}, nullptr}), m_resolution(resolution),
          m_pagePixels(pagePixels), m_pageMm(pageMm)
    {
    }
    ~PaperMeasuringDCImpl() override
    {
        if (m_description)
            pango_font_description_free(m_description);
    }

    void SetFont(const wxFont& font) override
    {
        m_font = font;
        if (m_description)
            pango_font_description_free(m_description);
        m_description = font.IsOk() ? PaperFontDescription(font) : nullptr;
    }
    // As wxGTK's printer DC measures an "H".
    wxCoord GetCharHeight() const override { return MeasureCurrent("H").height; }
    wxCoord GetCharWidth() const override { return MeasureCurrent("H").width; }
    wxSize GetPPI() const override { return wxSize(m_resolution, m_resolution); }
    int GetDepth() const override { return 24; }
    bool CanGetTextExtent() const override { return true; }

protected:
    void DoGetSize(int* width, int* height) const override
    {
        if (width)
            *width = m_pagePixels.x;
        if (height)
            *height = m_pagePixels.y;
    }
    void DoGetSizeMM(int* width, int* height) const override
    {
        if (width)
            *width = m_pageMm.x;
        if (height)
            *height = m_pageMm.y;
    }
    void DoGetTextExtent(const wxString& text, wxCoord* width, wxCoord* height, wxCoord* descent,
                         wxCoord* externalLeading, const wxFont* theFont) const override
    {
        Extents extents;
        if (!text.empty())
        {
            PangoFontDescription* const other = theFont && theFont->IsOk() ? PaperFontDescription(*theFont) : nullptr;
            // A NUL ends the text, as the printer DC measures it.
            const wxScopedCharBuffer utf8 = text.utf8_str();
            if (other || m_description)
                extents = m_measure.Measure(other ? other : m_description, utf8.data(), std::strlen(utf8.data()));
            if (other)
                pango_font_description_free(other);
        }
        if (width)
            *width = extents.width;
        if (height)
            *height = extents.height;
        if (descent)
            *descent = extents.descent;
        if (externalLeading)
            *externalLeading = 0;
    }

private:
    Extents MeasureCurrent(const char* text) const
    {
        return m_description ? m_measure.Measure(m_description, text, std::strlen(text)) : Extents{};
    }

    mutable CairoWordMeasure m_measure;
    const int m_resolution;
    const wxSize m_pagePixels;
    const wxSize m_pageMm;
    PangoFontDescription* m_description = nullptr;
};

}  // namespace

PaperMeasuringDC::PaperMeasuringDC(int resolution, const wxSize& pagePixels, const wxSize& pageMm)
    : wxDC(new PaperMeasuringDCImpl(this, resolution, pagePixels, pageMm))
{
}

PaperMeasuringDC::~PaperMeasuringDC() = default;

// wxWidgets' DC on a graphics context implements every drawing call; without a context none
// of them is reached, and only measuring, which goes to the measured DC, is asked for.
class TextMeasuringDC::Impl : public wxGCDCImpl
{
public:
    Impl(wxDC* owner, wxDC& measured, const wxHtmlWinParser& parser)
        : wxGCDCImpl(owner), m_measured(measured), m_parser(parser)
    {
        m_font = measured.GetFont();
        m_paper = dynamic_cast<const PaperMeasuringDCImpl*>(measured.GetImpl()) != nullptr;
        if (wxGraphicsContext* context = measured.GetGraphicsContext())
        {
            auto* cairo = static_cast<cairo_t*>(context->GetNativeContext());
            if (cairo && cairo_surface_get_type(cairo_get_target(cairo)) == CAIRO_SURFACE_TYPE_IMAGE)
                m_cairo = cairo;
        }
        // As wxWidgets' cairo context scales every font it measures.
        GdkScreen* screen = gdk_screen_get_default();
        m_fontScaling = screen ? float(gdk_screen_get_resolution(screen) / 96.0) : 1.0f;
    }

    void SetFont(const wxFont& font) override
    {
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

    // A word is known either by its extents or, until MeasureWords, by its place in m_pool.
    struct Known
    {
        Extents extents;
        std::size_t pending = ~std::size_t(0);
    };

    std::size_t FontIndex(const wxFont& font) const;
    void SyncFont(const wxFont& font) const;
    Extents MeasureHere(const wxFont& font, const wxString& text) const;
    PangoFontDescription* PangoFont(const wxFont& font) const;
    std::size_t Defer(std::size_t font, std::string text) const;

    wxDC& m_measured;
    const wxHtmlWinParser& m_parser;
    cairo_t* m_cairo = nullptr;  // of a DC that draws into an image
    bool m_paper = false;        // the measured DC is a PaperMeasuringDC
    float m_fontScaling = 1.0f;
    mutable std::vector<wxFont> m_fonts;
    mutable std::size_t m_fontIndex = kNoFont;
    mutable std::unordered_map<StyledWord, Known, StyledWordHash> m_words;  // styles: fonts' indexes
    mutable std::unique_ptr<WordMeasuringPool> m_pool;
    mutable StyledWord m_probe;  // the word looked up, kept to reuse its text's buffer
};

// The parser sets few fonts, each many times: a font is known by its index in m_fonts.
std::size_t TextMeasuringDC::Impl::FontIndex(const wxFont& font) const
{
    if (&font == &m_font && m_fontIndex != kNoFont)
        return m_fontIndex;
    std::size_t index = 0;
    while (index < m_fonts.size() && !(m_fonts[index] == font))
        ++index;
    if (index == m_fonts.size())
    {
        m_fonts.push_back(font);
        if (m_pool)
            m_pool->AddFont(PangoFont(font));
    }
    if (&font == &m_font)
        m_fontIndex = index;
    return index;
}

void TextMeasuringDC::Impl::SyncFont(const wxFont& font) const
{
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
    if (!font.IsOk() || !ToUtf8(std::wstring_view(text.wx_str(), text.length()), m_probe.text))
    {
        m_measured.GetTextExtent(text, &extents.width, &extents.height, &extents.descent,
                                 &extents.externalLeading, theFont);
    }
    else
    {
        m_probe.style = FontIndex(font);
        const auto known = m_words.find(m_probe);
        // Only a word cell asks for the descent, and nothing reads a cell's size before its
        // layout: such a word can wait.
        const bool canWait =
            (m_cairo || m_paper) && descent && !externalLeading && m_parser.GetScriptMode() == wxHTML_SCRIPT_NORMAL;
        if (known != m_words.end() && (known->second.pending == ~std::size_t(0) || canWait))
        {
            extents = known->second.extents;
        }
        else if (canWait)
        {
            // The placeholder is a negative width: no measured text has one.
            const std::size_t place = Defer(m_probe.style, m_probe.text);
            extents.width = -int(place) - 1;
            if (m_words.size() < kMostKeptWords)
                m_words.emplace(m_probe, Known{extents, place});
        }
        else
        {
            extents = MeasureHere(font, text);
            if (known != m_words.end())
                known->second = Known{extents};
            else if (m_words.size() < kMostKeptWords)
                m_words.emplace(m_probe, Known{extents});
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

PangoFontDescription* TextMeasuringDC::Impl::PangoFont(const wxFont& font) const
{
    if (m_paper)
        return PaperFontDescription(font);
    const wxFont scaled = m_fontScaling == 1.0f ? font : font.Scaled(m_fontScaling);
    return pango_font_description_copy(scaled.GetNativeFontInfo()->description);
}

std::size_t TextMeasuringDC::Impl::Defer(std::size_t font, std::string text) const
{
    if (!m_pool)
    {
        MeasureSetup setup;
        setup.paper = m_paper;
        setup.options = cairo_font_options_create();
        if (!m_paper)
        {
            cairo_get_matrix(m_cairo, &setup.matrix);
            cairo_get_font_options(m_cairo, setup.options);
        }
        m_pool = std::make_unique<WordMeasuringPool>(setup);
        cairo_font_options_destroy(setup.options);
        for (const wxFont& known : m_fonts)
            m_pool->AddFont(PangoFont(known));
    }
    return m_pool->Add(font, std::move(text));
}

void TextMeasuringDC::Impl::MeasureWords(wxHtmlContainerCell& root)
{
    if (!m_pool)
        return;
    m_pool->Finish();
    const std::size_t count = m_pool->Size();
    bool agree = true;
    for (std::size_t i = 0; i < std::min(count, kWordsCompared) && agree; ++i)
    {
        WordMeasuringPool::Word& word = m_pool->At(i);
        const Extents here = MeasureHere(m_fonts[word.font], wxString::FromUTF8(word.text));
        agree = here.width == word.extents.width && here.height == word.extents.height &&
                here.descent == word.extents.descent;
    }
    if (!agree)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            WordMeasuringPool::Word& word = m_pool->At(i);
            word.extents = MeasureHere(m_fonts[word.font], wxString::FromUTF8(word.text));
        }
    }
    std::vector<wxHtmlContainerCell*> containers{&root};
    while (!containers.empty())
    {
        wxHtmlContainerCell* const container = containers.back();
        containers.pop_back();
        for (wxHtmlCell* cell = container->GetFirstChild(); cell; cell = cell->GetNext())
        {
            // Only containers have children, and no container is measured.
            if (cell->GetFirstChild())
            {
                containers.push_back(static_cast<wxHtmlContainerCell*>(cell));
                continue;
            }
            int& width = CellAccess::Width(*cell);
            if (width >= 0)
                continue;
            const Extents& extents = m_pool->At(std::size_t(-width - 1)).extents;
            width = extents.width;
            CellAccess::Height(*cell) = extents.height;
            CellAccess::Descent(*cell) = extents.descent;
        }
    }
    m_pool.reset();
    m_words.clear();
}

TextMeasuringDC::TextMeasuringDC(wxDC& measured, const wxHtmlWinParser& parser)
    : wxDC(new Impl(this, measured, parser))
{
    m_impl = static_cast<Impl*>(GetImpl());
}

TextMeasuringDC::~TextMeasuringDC() = default;

void TextMeasuringDC::MeasureWords(wxHtmlContainerCell& root)
{
    m_impl->MeasureWords(root);
}
