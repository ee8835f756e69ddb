// TextMeasuringDC against the DC it measures on: the parser must make the same cells of the same
// sizes on either, and the layout must put them in the same places.
#include "layout/measuring_dc.h"
#include "print/pdf_dc.h"
#include "print/paper_geometry.h"
#include "print/pdf_output.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/html/htmlcell.h>
#include <wx/html/winpars.h>
#include <wx/print.h>

namespace {

// The body as wxHtmlWinParser makes it on dc, or on a TextMeasuringDC over dc.
std::unique_ptr<wxHtmlContainerCell> Parse(const wxString& html, wxDC& dc, bool measuring, double pixelScale,
                                           double fontScale)
{
    wxHtmlWinParser parser;
    std::unique_ptr<TextMeasuringDC> measuringDc;
    if (measuring)
        measuringDc = std::make_unique<TextMeasuringDC>(dc, parser);
    parser.SetDC(measuring ? static_cast<wxDC*>(measuringDc.get()) : &dc, pixelScale, fontScale);
    parser.SetStandardFonts(12);
    std::unique_ptr<wxHtmlContainerCell> body(static_cast<wxHtmlContainerCell*>(parser.Parse(html)));
    if (measuringDc)
        measuringDc->MeasureWords(*body);
    return body;
}

// Every cell of both trees, side by side: their sizes, or once those agree their places; false at
// the first difference. A cell's place depends on the sizes of the cells after it in its line.
bool SameCells(const wxHtmlCell* expected, const wxHtmlCell* actual, bool places, std::size_t& compared)
{
    for (; expected && actual; expected = expected->GetNext(), actual = actual->GetNext())
    {
        // Inner cells first: a container's size comes from theirs.
        if (!SameCells(expected->GetFirstChild(), actual->GetFirstChild(), places, compared))
            return false;
        ++compared;
        const auto differs = [&](const char* what, int expectedValue, int actualValue) {
            if (expectedValue == actualValue)
                return false;
            ADD_FAILURE() << what << " of cell " << compared << " \"" << expected->ConvertToText(nullptr).utf8_string()
                          << "\": " << expectedValue << " expected, " << actualValue << " made";
            return true;
        };
        if (places ? differs("x", expected->GetPosX(), actual->GetPosX()) ||
                         differs("y", expected->GetPosY(), actual->GetPosY())
                   : differs("width", expected->GetWidth(), actual->GetWidth()) ||
                         differs("height", expected->GetHeight(), actual->GetHeight()) ||
                         differs("descent", expected->GetDescent(), actual->GetDescent()))
            return false;
    }
    if ((expected == nullptr) != (actual == nullptr))
    {
        ADD_FAILURE() << "the trees part after cell " << compared;
        return false;
    }
    return true;
}

wxString ReportTable(int rows)
{
    wxString html = L"<h3>Остатки на складе</h3><table border=1><tr><th>Код</th><th>Наименование</th>"
                    L"<th>Цена</th></tr>";
    const wchar_t* const names[] = {L"Болт М8", L"Гайка шестигранная", L"Ёрш (щётка)", L"Winkel & Co"};
    for (int row = 1; row <= rows; ++row)
    {
        html += wxString::Format(L"<tr><td>%d</td><td>%s №%d</td><td align=right>%d.%02d</td></tr>", row,
                                 names[row % 4], row, row * 7 % 10007, row % 100);
    }
    return html + L"</table>";
}

struct MeasuringCase
{
    const char* name;
    wxString html;
    double userScale, pixelScale, fontScale;
};

std::vector<MeasuringCase> MeasuringCases()
{
    return {
        // Enough words that several threads measure them.
        {"a long table", ReportTable(12000), 1, 1, 1},
        // As the preview lays a page out: a DC scaled down, fonts and pixels scaled up.
        {"a scaled table", ReportTable(300), 0.3, 3.125, 3.125},
        {"styles, lists, entities and preformatted text",
         L"<p>Обычный <b>жирный</b> <i>курсив</i> <u>подчёркнутый</u> <font size=+2>крупный</font> "
         L"<font size=1>мелкий</font> <font face=\"Monospace\">моноширинный</font> <tt>tt</tt> "
         L"x&nbsp;y&amp;z &lt;тег&gt; &#1046;&#x416; <sub>н<sub>нн</sub></sub><sup>в</sup>после</p>"
         L"<ul><li>один<li>два</ul><ol><li>три<li>четыре</ol><dl><dt>термин<dd>значение</dl>"
         L"<pre>a\tb\t\tc\n  отступ\tи табуляция</pre><center>по центру</center><hr>"
         L"<table><tr><td nowrap>не переносится никогда</td><td width=30%>узкая колонка с длинным "
         L"текстом</td></tr></table>",
         1, 1, 1},
        {"nothing but markup", L"<table><tr><td></td></tr></table><p></p>", 1, 1, 1},
    };
}

TEST(TextMeasuringDC, MakesTheCellsOfTheDCItMeasures)
{
    for (const MeasuringCase& c : MeasuringCases())
    {
        SCOPED_TRACE(c.name);
        wxBitmap bitmap(800, 600, 24);
        wxMemoryDC dc(bitmap);
        dc.SetUserScale(c.userScale, c.userScale);
        const auto expected = Parse(c.html, dc, false, c.pixelScale, c.fontScale);
        const auto actual = Parse(c.html, dc, true, c.pixelScale, c.fontScale);
        expected->Layout(int(700 / c.userScale));
        actual->Layout(int(700 / c.userScale));
        std::size_t compared = 0;
        if (SameCells(expected.get(), actual.get(), false, compared))
            SameCells(expected.get(), actual.get(), true, compared = 0);
        EXPECT_GT(compared, 1u);
    }
}

// The cases parsed on the printer DC of a PDF export, PdfPrinterDC, at the scales of its page.
class ParsedOnPdfDC : public wxPrintout
{
public:
    // A page of GTK's default resolution, 300 dpi.
    static constexpr double kScale = 300 / 96.0;

    explicit ParsedOnPdfDC(bool parse = true) : m_parse(parse) {}

    void OnPreparePrinting() override
    {
        onPdfDc = IsPdfPrinterDC(*GetDC());
        GetDC()->GetSize(&pagePixels.x, &pagePixels.y);
        GetDC()->GetSizeMM(&pageMm.x, &pageMm.y);
        resolution = GetDC()->GetPPI().y;
        for (const MeasuringCase& c : m_parse ? MeasuringCases() : std::vector<MeasuringCase>())
            cells.push_back(Parse(c.html, *GetDC(), false, kScale, kScale));
    }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *maxPage = *from = *to = 1;
    }
    bool HasPage(int page) override { return page == 1; }
    bool OnPrintPage(int) override { return true; }

    std::vector<std::unique_ptr<wxHtmlContainerCell>> cells;
    bool onPdfDc = false;
    wxSize pagePixels, pageMm;
    int resolution = 0;

private:
    bool m_parse;
};

TEST(PaperMeasuringDC, MakesTheCellsOfThePdfsPrinterDC)
{
    TempWorkingFolder folder;
    ParsedOnPdfDC pdf;
    ASSERT_EQ(WritePdf(pdf, wxPrintData(), folder.path() + "/cells.pdf", "cells", {}), PdfOutcome::Written);
    ASSERT_TRUE(pdf.onPdfDc);
    ASSERT_EQ(pdf.resolution, 300);
    PaperMeasuringDC paper(pdf.resolution, pdf.pagePixels, pdf.pageMm);
    const std::vector<MeasuringCase> cases = MeasuringCases();
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        // Through a TextMeasuringDC, on threads, as the preview lays its pages out.
        const auto actual = Parse(cases[i].html, paper, true, ParsedOnPdfDC::kScale, ParsedOnPdfDC::kScale);
        const auto& expected = pdf.cells[i];
        expected->Layout(2000);
        actual->Layout(2000);
        std::size_t compared = 0;
        if (SameCells(expected.get(), actual.get(), false, compared))
            SameCells(expected.get(), actual.get(), true, compared = 0);
        EXPECT_GT(compared, 1u);
    }
}

// The preview's paper is the page the PDF's DC reports, whatever the paper and orientation.
TEST(PaperMeasuringDC, HasThePageOfThePdfsPrinterDC)
{
    TempWorkingFolder folder;
    const struct
    {
        wxPaperSize paper;
        wxPrintOrientation orientation;
    } papers[] = {{wxPAPER_NONE, wxPORTRAIT}, {wxPAPER_A5, wxLANDSCAPE}, {wxPAPER_LETTER, wxPORTRAIT},
                  {wxPAPER_A3, wxLANDSCAPE}};
    for (const auto& paper : papers)
    {
        SCOPED_TRACE(int(paper.paper) * 10 + int(paper.orientation));
        wxPrintData data;
        data.SetPaperId(paper.paper);
        data.SetOrientation(paper.orientation);
        ParsedOnPdfDC pdf(false);
        ASSERT_EQ(WritePdf(pdf, data, folder.path() + "/page.pdf", "page", {}), PdfOutcome::Written);
        const PaperGeometry geometry = PaperGeometryOf(data);
        EXPECT_EQ(geometry.resolution, pdf.resolution);
        EXPECT_EQ(geometry.pixels, pdf.pagePixels);
        EXPECT_EQ(geometry.mm, pdf.pageMm);
    }
}

}  // namespace
