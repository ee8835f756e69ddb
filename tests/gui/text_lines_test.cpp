// The lines that decorate text (line-through, underline) and the borders of tables, measured in
// the pixels of a PDF as poppler draws it and of the preview's pages, against the font's own
// metrics as Pango gives them.
#include "layout/report_document.h"
#include "print/printing.h"
#include "print/report_printing.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

#include "tests/gui/preview_fixture.h"

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/print.h>
#include <wx/statusbr.h>

namespace {

struct GreyImage
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> grey;

    int At(int x, int y) const { return grey[std::size_t(y) * width + x]; }
};

// Every page of the PDF as pdftoppm draws it in grey at dpi.
std::vector<GreyImage> PdfPages(const std::string& pdf, int dpi)
{
    std::vector<GreyImage> pages;
    const std::string images = CommandOutput("pdftoppm -q -gray -r " + std::to_string(dpi) + " '" + pdf + "'");
    // One binary PGM a page: "P5", width, height and the largest value, then a byte a pixel.
    for (std::size_t at = 0; at < images.size();)
    {
        std::istringstream header(images.substr(at, 64));
        std::string magic;
        GreyImage page;
        int largest = 0;
        if (!(header >> magic >> page.width >> page.height >> largest) || magic != "P5" || largest != 255)
            break;
        const std::size_t start = at + static_cast<std::size_t>(header.tellg()) + 1;
        const std::size_t size = std::size_t(page.width) * std::size_t(page.height);
        if (images.size() < start + size)
            break;
        page.grey.assign(images.begin() + start, images.begin() + start + size);
        pages.push_back(std::move(page));
        at = start + size;
    }
    return pages;
}

// The page of the preview as it paints it at the zoom, inside the outline that it draws around
// the paper (wxPrintPreview does not pass CalcRects on to the preview that draws).
GreyImage PreviewPage(wxPrintPreviewBase& preview, int page, int zoom)
{
    preview.SetZoom(zoom);
    preview.SetCurrentPage(page);
    preview.UpdatePageRendering();
    wxPreviewCanvas* canvas = preview.GetCanvas();
    const wxSize size = canvas->GetVirtualSize() + canvas->GetSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (!preview.PaintPage(canvas, dc))
            return {};
    }
    const wxImage image = bitmap.ConvertToImage();
    GreyImage canvasImage;
    canvasImage.width = image.GetWidth();
    canvasImage.height = image.GetHeight();
    canvasImage.grey.resize(std::size_t(canvasImage.width) * canvasImage.height);
    const unsigned char* rgb = image.GetData();
    for (unsigned char& grey : canvasImage.grey)
    {
        grey = static_cast<unsigned char>((rgb[0] * 30 + rgb[1] * 59 + rgb[2] * 11) / 100);
        rgb += 3;
    }
    // The outline's rows and columns are the longest dark runs on the canvas.
    std::vector<int> rows(canvasImage.height), columns(canvasImage.width);
    for (int y = 0; y < canvasImage.height; ++y)
        for (int x = 0; x < canvasImage.width; ++x)
            if (canvasImage.At(x, y) < 80)
            {
                ++rows[y];
                ++columns[x];
            }
    const int longestRow = *std::max_element(rows.begin(), rows.end());
    const int longestColumn = *std::max_element(columns.begin(), columns.end());
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < canvasImage.height; ++y)
        if (rows[y] > longestRow * 9 / 10)
            (top < 0 ? top : bottom) = y;
    for (int x = 0; x < canvasImage.width; ++x)
        if (columns[x] > longestColumn * 9 / 10)
            (left < 0 ? left : right) = x;
    GreyImage paper;
    if (top < 0 || bottom - top < 16 || left < 0 || right - left < 16)
        return paper;
    constexpr int kInside = 3;
    paper.width = right - left - 2 * kInside;
    paper.height = bottom - top - 2 * kInside;
    for (int y = top + kInside; y < bottom - kInside; ++y)
        for (int x = left + kInside; x < right - kInside; ++x)
            paper.grey.push_back(static_cast<unsigned char>(canvasImage.At(x, y)));
    return paper;
}

// The ink of a word of "x" alone: its x-height lies between top and baseline (rows), and it
// spans the columns left to right.
struct WordInk
{
    int left = 0, right = -1, top = 0, baseline = -1;
};

WordInk InkOf(const GreyImage& page)
{
    WordInk ink{page.width, -1, page.height, -1};
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.At(x, y) < 128)
            {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.baseline = std::max(ink.baseline, y + 1);
            }
    return ink;
}

// A horizontal line across a word: its middle (a row, fractional) and its thickness in pixels,
// both from the share of ink in each row of the columns the plain word leaves white.
struct Band
{
    double middle = 0;
    double thickness = 0;
};

std::vector<Band> LinesAcross(const GreyImage& page, const GreyImage& plain, const WordInk& word)
{
    std::vector<double> coverage(page.height, 0.0);
    for (int y = 0; y < page.height; ++y)
    {
        int columns = 0;
        double ink = 0;
        // Away from the word's ends, where the line may stop short of the glyphs' ink.
        const int margin = (word.right - word.left) / 10;
        for (int x = word.left + margin; x <= word.right - margin; ++x)
        {
            if (plain.At(x, y) < 200)
                continue;
            ++columns;
            ink += (255 - page.At(x, y)) / 255.0;
        }
        coverage[y] = columns > (word.right - word.left) / 4 ? ink / columns : 0.0;
    }
    std::vector<Band> bands;
    for (int y = 0; y < page.height; ++y)
    {
        if (coverage[y] < 0.3)
            continue;
        int first = y, last = y;
        while (first > 0 && coverage[first - 1] > 0.05)
            --first;
        while (last + 1 < page.height && coverage[last + 1] > 0.05)
            ++last;
        Band band;
        double weighted = 0;
        for (int row = first; row <= last; ++row)
        {
            band.thickness += coverage[row];
            weighted += (row + 0.5) * coverage[row];
        }
        band.middle = weighted / band.thickness;
        bands.push_back(band);
        y = last;
    }
    return bands;
}

// The font's own lines as Pango places them, in units of its x-height: a word's x-height is
// what the pages show of it, whatever the scale they are drawn at.
struct FontLines
{
    double underlineTop, underlineThickness;  // the top below the baseline
    double strikeThickness;
};

FontLines LinesOfFont(bool bold)
{
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    PangoFontDescription* description = pango_font_description_from_string(bold ? "Sans Bold 200" : "Sans 200");
    PangoFontMetrics* metrics = pango_context_get_metrics(context, description, nullptr);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, "xxxx", -1);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    const double xHeight = ink.height;
    FontLines lines;
    lines.underlineTop = -pango_font_metrics_get_underline_position(metrics) / xHeight;
    lines.underlineThickness = pango_font_metrics_get_underline_thickness(metrics) / xHeight;
    lines.strikeThickness = pango_font_metrics_get_strikethrough_thickness(metrics) / xHeight;
    g_object_unref(layout);
    pango_font_metrics_unref(metrics);
    pango_font_description_free(description);
    g_object_unref(context);
    return lines;
}

// Each case is a page of its own, with one word of "x" at the page's top left: its ink is its
// x-height, and the columns between its glyphs show the lines alone.
struct LineCase
{
    const char* name;
    const char* html;
    int plainPage;  // the page with the same word undecorated, counted from 0
    bool bold;
    bool strike;
    bool underline;
};

const char kWord[] = "xxxxxxxxxxxx";

const std::vector<LineCase>& LineCases()
{
    static const std::vector<LineCase> cases = {
        {"plain", "%", 0, false, false, false},
        {"s", "<s>%</s>", 0, false, true, false},
        {"strike", "<strike>%</strike>", 0, false, true, false},
        {"del", "<del>%</del>", 0, false, true, false},
        {"u", "<u>%</u>", 0, false, false, true},
        // Runs to the end of its paragraph.
        {"strike left open", "<strike>%", 0, false, true, false},
        {"plain bold", "<b>%</b>", 6, true, false, false},
        // The bold font made inside <s> keeps the line.
        {"bold inside s", "<s><b>%</b></s>", 6, true, true, false},
        {"s inside u", "<u><s>%</s></u>", 0, false, true, true},
        {"u inside s", "<s><u>%</u></s>", 0, false, true, true},
        {"large plain", "<font size=7>%</font>", 10, false, false, false},
        {"large s", "<font size=7><s>%</s></font>", 10, false, true, false},
        {"large u", "<font size=7><u>%</u></font>", 10, false, false, true},
        {"large del", "<font size=7><del>%</del></font>", 10, false, true, false},
    };
    return cases;
}

std::string LinesReport()
{
    // Every case's page starts with the same page break, which takes a line of its own.
    std::string html = "<html><body><p>0</p>";
    for (const LineCase& row : LineCases())
    {
        std::string text = row.html;
        text.replace(text.find('%'), 1, kWord);
        html += "<div style=\"page-break-before:always\"></div><p>" + text + "</p>";
    }
    return html + "</body></html>";
}

// Checks the lines on the pages of the cases, drawn at one scale.
void ExpectLines(const std::vector<GreyImage>& pages)
{
    ASSERT_EQ(pages.size(), LineCases().size());
    for (std::size_t index = 0; index < LineCases().size(); ++index)
    {
        const LineCase& row = LineCases()[index];
        SCOPED_TRACE(row.name);
        const GreyImage& page = pages[index];
        const GreyImage& plain = pages[row.plainPage];
        const WordInk word = InkOf(plain);
        EXPECT_GT(word.baseline - word.top, 3) << "no word on the plain page";
        if (word.baseline - word.top <= 3)
            continue;
        const double xHeight = word.baseline - word.top;
        const FontLines font = LinesOfFont(row.bold);
        const std::vector<Band> bands = LinesAcross(page, plain, word);
        std::ostringstream seen;
        for (const Band& band : bands)
            seen << " line at " << band.middle << " thickness " << band.thickness << ";";
        const std::string found = "x-height from " + std::to_string(word.top) + " to baseline " +
                                  std::to_string(word.baseline) + ":" + seen.str();
        const std::size_t lines = std::size_t(row.strike) + std::size_t(row.underline);
        EXPECT_EQ(bands.size(), lines) << found;
        if (bands.size() != lines)
            continue;
        if (row.strike)
        {
            const Band& strike = bands.front();
            // Through the middle half of the x-height.
            EXPECT_NEAR(strike.middle, word.top + xHeight / 2, xHeight / 4) << found;
            EXPECT_NEAR(strike.thickness, font.strikeThickness * xHeight, 1.0) << found;
        }
        if (row.underline)
        {
            const Band& underline = bands.back();
            EXPECT_GT(underline.middle - underline.thickness / 2, word.baseline - 0.5) << found;
            EXPECT_NEAR(underline.middle,
                        word.baseline + (font.underlineTop + font.underlineThickness / 2) * xHeight, 1.5)
                << found;
            EXPECT_NEAR(underline.thickness, font.underlineThickness * xHeight, 1.0) << found;
        }
    }
}

class TextLines : public PreviewWindowTest
{
protected:
    wxPrintPreviewBase* OpenShown(const std::string& report)
    {
        m_printing = CreatePrinting("c", "", "");
        if (!OutputReport(m_printing, PrintMethod::Preview, ReportSource::InMemory(report)))
            return nullptr;
        wxPreviewFrame* frame = OpenPreview();
        if (!frame)
            return nullptr;
        Pump([&] {
            return frame->GetStatusBar() && frame->GetStatusBar()->GetStatusText().StartsWith(L"Страница 1 из ");
        });
        return frame->GetControlBar() ? frame->GetControlBar()->GetPrintPreview() : nullptr;
    }
};

// <s>, <strike> and <del> were underlines (<s> nothing at all), and every line was a bar several
// times the font's own thickness in the preview.
TEST_F(TextLines, LineThroughAndUnderlineStandWhereTheFontPutsThem)
{
    TempWorkingFolder folder;
    m_printing = CreatePrinting("c", "", "");
    ASSERT_TRUE(m_printing->WriteDocumentPdf(ReportSource::InMemory(LinesReport()), "lines.pdf", {}));
    {
        SCOPED_TRACE("PDF at 300 dpi");
        std::vector<GreyImage> pages = PdfPages("lines.pdf", 300);
        ASSERT_FALSE(pages.empty());
        pages.erase(pages.begin());
        ExpectLines(pages);
    }
    m_printing.reset();

    wxPrintPreviewBase* preview = OpenShown(LinesReport());
    ASSERT_NE(preview, nullptr);
    for (const int zoom : {70, 150})
    {
        SCOPED_TRACE("preview at " + std::to_string(zoom) + "%");
        std::vector<GreyImage> pages;
        for (int page = 2; page <= int(LineCases().size()) + 1; ++page)
            pages.push_back(PreviewPage(*preview, page, zoom));
        ExpectLines(pages);
    }
}

// The darkest a row (or column) of the table's box is, at its top, bottom, left and right edge:
// the grey of its darkest pixel along the edge's length, taken as the median of that row's.
struct Edges
{
    int top, bottom, left, right;
};

Edges DarkestEdges(const GreyImage& page)
{
    int left = page.width, right = -1, top = page.height, bottom = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.At(x, y) < 240)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left)
        return {255, 255, 255, 255};
    const auto rowGrey = [&](int y) {
        std::vector<int> greys;
        for (int x = left; x <= right; ++x)
            greys.push_back(page.At(x, y));
        std::nth_element(greys.begin(), greys.begin() + greys.size() / 2, greys.end());
        return greys[greys.size() / 2];
    };
    const auto columnGrey = [&](int x) {
        std::vector<int> greys;
        for (int y = top; y <= bottom; ++y)
            greys.push_back(page.At(x, y));
        std::nth_element(greys.begin(), greys.begin() + greys.size() / 2, greys.end());
        return greys[greys.size() / 2];
    };
    // The edge's line within three pixels of the box's edge.
    Edges edges{255, 255, 255, 255};
    for (int d = 0; d < 3; ++d)
    {
        edges.top = std::min(edges.top, rowGrey(std::min(top + d, bottom)));
        edges.bottom = std::min(edges.bottom, rowGrey(std::max(bottom - d, top)));
        edges.left = std::min(edges.left, columnGrey(std::min(left + d, right)));
        edges.right = std::min(edges.right, columnGrey(std::max(right - d, left)));
    }
    return edges;
}

// At a zoom that left under a device pixel of a printer pixel's line, a border=1 table was
// drawn in hairlines a few greys from white.
TEST_F(TextLines, TableBordersAreAtLeastAPixelDarkInThePreview)
{
    std::string table = "<html><body><table border=1 cellspacing=0 cellpadding=4 width=\"60%\">";
    for (int row = 1; row <= 6; ++row)
        table += "<tr><td>" + std::to_string(row) + "</td><td>" + kWord + "</td></tr>";
    table += "</table></body></html>";
    wxPrintPreviewBase* preview = OpenShown(table);
    ASSERT_NE(preview, nullptr);
    for (const int zoom : {70, 150})
    {
        SCOPED_TRACE("preview at " + std::to_string(zoom) + "%");
        // wxHtml's lighter border colour is grey 195 (#c5c2c5); a line at least a pixel wide shows
        // it at nine tenths of its ink or more along one row or column of pixels.
        constexpr int kBorderGrey = 255 - (255 - 195) * 9 / 10;
        const Edges edges = DarkestEdges(PreviewPage(*preview, 1, zoom));
        EXPECT_LE(edges.top, kBorderGrey);
        EXPECT_LE(edges.bottom, kBorderGrey);
        EXPECT_LE(edges.left, kBorderGrey);
        EXPECT_LE(edges.right, kBorderGrey);
    }
}

}  // namespace
