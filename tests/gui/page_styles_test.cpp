// The report's style sheets on real layouts: what a rule asks lays out as the attributes that
// ask the same, hidden elements leave nothing, and a rule's page break cuts the pages.
#include "layout/body_parser.h"
#include "layout/page_images.h"
#include "layout/report_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/html/htmlcell.h>
#include <wx/image.h>

namespace {

// Lays a document out the way each side of a comparison needs it: at scale 1 and 700 pixels wide.
// Two trees can be compared place by place only because both go through here with the same DC and
// width. The caller's string is const, so ParseBody works on a copy.
ParsedBody ParseLaidOut(wxDC& dc, const wxString& html)
{
    wxString document = html;
    ParsedBody body = ParseBody(dc, 1, 1, false, std::make_shared<PageImages>(), document, {});
    // Places and container sizes are settled by the layout, not by the parsing; without this call
    // the comparison would read positions that have not been computed yet.
    body.cells->Layout(700);
    return body;
}

// Font and colour cells take no room, and a style sets and restores them where a tag's handler
// may set them again, so they are passed over; the fonts show in the sizes of the words.
const wxHtmlCell* SkipStateCells(const wxHtmlCell* cell)
{
    // Stops at the first cell of another kind, containers included, and gives null when the list
    // ends first, so the callers' loops can use the result as their end condition.
    while (cell && (dynamic_cast<const wxHtmlFontCell*>(cell) || dynamic_cast<const wxHtmlColourCell*>(cell)))
        cell = cell->GetNext();
    return cell;
}

// Both trees cell by cell: sizes, places and the backgrounds of containers.
bool SameCells(const wxHtmlCell* expected, const wxHtmlCell* actual, std::size_t& compared)
{
    // Each side skips its own state cells, before the first comparison and after each step. One
    // tree may therefore hold two colour cells where the other has none and the two still stay in
    // step; a list of state cells alone equals an empty one.
    for (expected = SkipStateCells(expected), actual = SkipStateCells(actual); expected && actual;
         expected = SkipStateCells(expected->GetNext()), actual = SkipStateCells(actual->GetNext()))
    {
        // The children go first, so a failure names the innermost cell that differs rather than
        // the container that grew because of it. The counter is shared through the recursion: in a
        // container of two words the words are 1 and 2 and the container is 3.
        if (!SameCells(expected->GetFirstChild(), actual->GetFirstChild(), compared))
            return false;
        ++compared;
        const auto differs = [&](const char* what, long expectedValue, long actualValue) {
            if (expectedValue == actualValue)
                return false;
            ADD_FAILURE() << what << " of cell " << compared << " \"" << expected->ConvertToText(nullptr).utf8_string()
                          << "\": " << expectedValue << " expected, " << actualValue << " made";
            return true;
        };
        // Gives -1 for a cell that is no container and for a container without a background.
        // GetRGB is never negative, so "no background" stays distinct from black, which is 0.
        const auto background = [](const wxHtmlCell* cell) {
            // GetBackgroundColour is not const in wxHtml 3.2.
            auto* container = dynamic_cast<wxHtmlContainerCell*>(const_cast<wxHtmlCell*>(cell));
            const wxColour colour = container ? container->GetBackgroundColour() : wxColour();
            return colour.IsOk() ? long(colour.GetRGB()) : -1L;
        };
        // The chain ends at the first difference, so a cell reports one failure at most. Sizes
        // come before places because a wrong size also shifts what is laid out around it.
        if (differs("width", expected->GetWidth(), actual->GetWidth()) ||
            differs("height", expected->GetHeight(), actual->GetHeight()) ||
            differs("x", expected->GetPosX(), actual->GetPosX()) ||
            differs("y", expected->GetPosY(), actual->GetPosY()) ||
            differs("background", background(expected), background(actual)))
            return false;
    }
    // The loop ends as soon as either list does. If only one has ended, the other tree has cells
    // left over, which is a difference even though every pair so far agreed.
    if ((expected == nullptr) != (actual == nullptr))
    {
        ADD_FAILURE() << "the trees part after cell " << compared;
        return false;
    }
    return true;
}

// Reads the protected members of wxHtml's colour cell. Naming them through the derived class is
// what the language permits, yet the pointers formed have the type of a wxHtmlColourCell member,
// so they apply to any such cell without a cast to this struct.
struct ColourCellAccess : wxHtmlColourCell
{
    static const wxColour& Colour(const wxHtmlColourCell& cell) { return cell.*(&ColourCellAccess::m_Colour); }
    static unsigned Flags(const wxHtmlColourCell& cell) { return cell.*(&ColourCellAccess::m_Flags); }
};

// The text colours the cells set in document order, each change once: a style may set again the
// colour that a tag's handler has just set.
void TextColours(const wxHtmlCell* cell, std::vector<unsigned long>& colours)
{
    // SameCells passes over colour cells, so colours are gathered here for a comparison of their
    // own. All levels of the recursion append to the same vector, so a repeat is dropped even when
    // a container's edge lies between the two cells.
    for (; cell; cell = cell->GetNext())
    {
        TextColours(cell->GetFirstChild(), colours);
        const auto* const colour = dynamic_cast<const wxHtmlColourCell*>(cell);
        // Colour cells that set only a background are left out; SameCells compares the backgrounds
        // of containers instead.
        if (colour && (ColourCellAccess::Flags(*colour) & wxHTML_CLR_FOREGROUND))
        {
            const unsigned long rgb = ColourCellAccess::Colour(*colour).GetRGB();
            // Only the last colour is looked at: red, red, black becomes red, black, while black,
            // red, black keeps all three, so a colour that is not restored after an element still
            // shows as a difference.
            if (colours.empty() || colours.back() != rgb)
                colours.push_back(rgb);
        }
    }
}

// Joins the words of all levels in document order. A blank follows each terminal cell, even one
// whose text is empty, so runs of blanks can occur in the result.
wxString TextOf(const wxHtmlCell* cell)
{
    wxString text;
    for (; cell; cell = cell->GetNext())
    {
        if (cell->GetFirstChild())
            text += TextOf(cell->GetFirstChild());
        else if (cell->IsTerminalCell())
            text += cell->ConvertToText(nullptr) + ' ';
    }
    return text;
}

// Numbers the lines from 1 so that a test can tell which of them a page starts with: two lines of
// "блок" give "блок 1<br>блок 2<br>".
wxString Lines(const wxString& word, int count)
{
    wxString lines;
    for (int i = 1; i <= count; ++i)
        lines += wxString::Format(L"%ls %d<br>", word.wc_str(), i);
    return lines;
}

// The text with each run of blanks made one.
wxString Squeezed(const wxString& text)
{
    wxString squeezed;
    for (const wxUniChar c : text)
    {
        // A blank is dropped only after a blank already kept. Blanks at the very start become one
        // blank, not none, so a StartsWith on the result still notices a page text that begins
        // with a blank.
        if (c != ' ' || squeezed.empty() || squeezed.Last() != ' ')
            squeezed += c;
    }
    return squeezed;
}

// Text that fills most of an A4 page.
wxString Filler()
{
    // The 40 lines fit on one page but leave too little room for 20 more, which is what makes the
    // two block cases of the page break test need a second page.
    return L"<p>" + Lines(L"строка", 40) + L"</p>";
}

// Two documents that must give the same cells: one asks for its look by style rules or style
// attributes, the other by plain tags and HTML attributes.
struct StyledCase
{
    const char* name;
    wxString styled, attributes;
};

TEST(PageStyles, RulesLayOutAsTheAttributesTheyStandFor)
{
    // The right-hand documents spell out what a rule should come to. The even rows of the zebra
    // table are the 2nd and 4th, so these carry bgcolor; collapsed borders with 5px padding become
    // cellspacing=0 and cellpadding=5; a th whose weight and alignment are reset by a rule is
    // written as a plain td.
    const std::vector<StyledCase> cases = {
        // class=t followed by a blank is a value wxHtml hands out in upper case.
        {"cells: background, alignment, no wrapping, widths",
         L"<style>table.t { width: 80% } th { background-color: #c0c0c0; white-space: nowrap }"
         L" td.num { text-align: right; width: 120px }</style>"
         L"<table class=t border=1><tr><th>Код товара на складе</th><th>Цена</th></tr>"
         L"<tr><td>Болт М8</td><td class=num>12.50</td></tr></table>",
         L"<table width=80% border=1><tr><th bgcolor=#C0C0C0 nowrap>Код товара на складе</th>"
         L"<th bgcolor=#C0C0C0 nowrap>Цена</th></tr>"
         L"<tr><td>Болт М8</td><td align=right width=120>12.50</td></tr></table>"},
        // Every other row of a long table, as a report's rows are striped.
        {"zebra rows",
         L"<style>tr:nth-child(even) { background-color: #eeeeee }</style><table>"
         L"<tr><td>один</td></tr><tr><td>два</td></tr><tr><td>три</td></tr><tr><td>четыре</td></tr></table>",
         L"<table><tr><td>один</td></tr><tr bgcolor=#EEEEEE><td>два</td></tr><tr><td>три</td></tr>"
         L"<tr bgcolor=#EEEEEE><td>четыре</td></tr></table>"},
        {"fonts: weight, italics, size, underline, fixed pitch, alignment of a paragraph",
         L"<style>.k { font-weight: bold } .n { font-style: italic } .big { font-size: 16pt }"
         L" .u { text-decoration: underline } .code { font-family: monospace } p.c { text-align: center }</style>"
         L"<p class=c>Итого <span class=k>жирный</span> <span class=n>курсив</span> <span class=big>крупный</span>"
         L" <span class=u>подчёркнутый</span> <span class=code>моно</span></p>",
         L"<p align=center>Итого <b>жирный</b> <i>курсив</i> <font size=5>крупный</font>"
         L" <u>подчёркнутый</u> <tt>моно</tt></p>"},
        {"text colour, inherited by what is inside",
         L"<style>.red { color: #cc0000 } .blue { color: blue }</style><p>а <span class=red>красный <b>жирный</b>"
         L"</span> б <em class=blue>синий</em> в</p>",
         L"<p>а <font color=#CC0000>красный <b>жирный</b></font> б <em><font color=#0000FF>синий</font></em> в</p>"},
        {"padding, vertical alignment, collapsed spacing",
         L"<style>table { border-collapse: collapse } td { padding: 5px; vertical-align: bottom }</style>"
         L"<table><tr><td>верх<br>низ</td><td>ячейка</td></tr></table>",
         L"<table cellspacing=0 cellpadding=5><tr><td valign=bottom>верх<br>низ</td><td valign=bottom>ячейка</td></tr>"
         L"</table>"},
        {"a cell's colour and weight, and the text after its table",
         L"<style>td.sum { color: #cc0000; font-weight: bold }</style>"
         L"<table><tr><td>итог</td><td class=sum>12.50</td></tr></table><p>после</p>",
         L"<table><tr><td>итог</td><td><font color=#CC0000><b>12.50</b></font></td></tr></table><p>после</p>"},
        {"a rule wins over the tags' own look",
         L"<style>b { font-weight: normal } em { font-style: normal } th { font-weight: normal; text-align: left }"
         L"</style><p><b>не жирный</b> <em>прямой</em></p><table><tr><th>шапка</th></tr></table>",
         L"<p><span>не жирный</span> <span>прямой</span></p><table><tr><td>шапка</td></tr></table>"},
        {"the tags' own look where no rule asks otherwise",
         L"<style>p { color: #000000 }</style><p><b>жирный</b> <i>курсив</i> <u>черта</u> <code>моно</code></p>"
         L"<table><tr><th>шапка таблицы</th></tr><tr><td>ячейка под шапкой</td></tr></table>",
         L"<p><b>жирный</b> <i>курсив</i> <u>черта</u> <code>моно</code></p>"
         L"<table><tr><th>шапка таблицы</th></tr><tr><td>ячейка под шапкой</td></tr></table>"},
        {"a style attribute",
         L"<table><tr><td style=\"background-color: #ffff00; text-align: right; width: 200px\">x</td></tr></table>",
         L"<table><tr><td bgcolor=#FFFF00 align=right width=200>x</td></tr></table>"},
    };
    // Nothing is drawn here: the memory DC needs a bitmap selected to measure text. Both documents
    // of a case are measured on this one DC, so font metrics cannot differ between them.
    wxBitmap bitmap(800, 600, 24);
    wxMemoryDC dc(bitmap);
    for (const StyledCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ParsedBody expected = ParseLaidOut(dc, c.attributes);
        const ParsedBody actual = ParseLaidOut(dc, c.styled);
        std::size_t compared = 0;
        // The result is not needed, since SameCells reports its own failures. The count checked
        // next keeps two nearly empty trees from passing as equal.
        SameCells(expected.cells.get(), actual.cells.get(), compared);
        EXPECT_GT(compared, 3u);
        std::vector<unsigned long> expectedColours, actualColours;
        TextColours(expected.cells.get(), expectedColours);
        TextColours(actual.cells.get(), actualColours);
        EXPECT_EQ(actualColours, expectedColours);
    }
}

TEST(PageStyles, HiddenElementsLeaveNothing)
{
    wxBitmap bitmap(800, 600, 24);
    wxMemoryDC dc(bitmap);
    // Covers both ways to hide: a class rule, on a paragraph with a nested tag that must vanish
    // along with it, and a style attribute on a table cell whose neighbour must stay.
    const ParsedBody body = ParseLaidOut(
        dc, L"<html><head><style>.hidden { display: none }</style></head><body><p>видно</p>"
            L"<p class=hidden>скрыто <b>и это</b></p><table><tr><td>ячейка</td><td style=\"display:none\">нет</td>"
            L"</tr></table><p>после</p></body></html>");
    const wxString text = TextOf(body.cells.get());
    // The visible words are looked for as well, from before, inside and after the hidden parts;
    // otherwise a parser that dropped the whole body would pass the checks for absence.
    EXPECT_NE(text.Find(L"видно"), wxNOT_FOUND);
    EXPECT_NE(text.Find(L"ячейка"), wxNOT_FOUND);
    EXPECT_NE(text.Find(L"после"), wxNOT_FOUND);
    EXPECT_EQ(text.Find(L"скрыто"), wxNOT_FOUND) << text;
    EXPECT_EQ(text.Find(L"и это"), wxNOT_FOUND) << text;
    EXPECT_EQ(text.Find(L"нет"), wxNOT_FOUND) << text;
}

TEST(PageStyles, ARulesPageBreakCutsThePages)
{
    wxBitmap bitmap(800, 1200, 24);
    wxMemoryDC dc(bitmap);
    // An A4 page of 210 by 297 mm at 3.78 pixels a millimetre: 297 * 3.78 is 1122.66, hence the
    // height of 1123.
    const PageScale scale{210, 297, 3.78f, 3.78f, 1, 1, 1123};
    // A null text turns its check off. The case of a single page needs that, as there is no second
    // page to read.
    struct BreakCase
    {
        const char* name;
        wxString html;
        int pages;
        const wchar_t* secondPageStarts;
        const wchar_t* secondPageDoesNotStart = nullptr;
    };
    const std::vector<BreakCase> cases = {
        {"before a paragraph", L"<style>p.next { page-break-before: always }</style><p>первая</p><p class=next>вторая</p>",
         2, L"вторая"},
        {"after a paragraph", L"<p style=\"page-break-after: always\">первая</p><p>вторая</p>", 2, L"вторая"},
        {"none asked", L"<style>p { color: red }</style><p>первая</p><p>вторая</p>", 1, nullptr},
        {"a block kept whole", Filler() + L"<div style=\"page-break-inside: avoid\">" + Lines(L"блок", 20) + L"</div>", 2,
         L"блок 1 "},
        {"a block that may be cut", Filler() + L"<div style=\"margin-top: 0\">" + Lines(L"блок", 20) + L"</div>", 2,
         L"блок", L"блок 1 "},
    };
    for (const BreakCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The order is fixed: the page's size is set before the body is laid out on it, and the
        // pages are cut from the finished layout before they are counted or read.
        ReportPages pages(PageFrame{}, std::make_shared<PageImages>());
        pages.SetPage(dc, scale);
        wxString document = c.html;
        pages.LayOutBody(dc, document, false, {});
        pages.Paginate();
        // Ends the test on a wrong count, so that page 2 is read below only where it exists.
        ASSERT_EQ(pages.PageCount(), c.pages);
        if (c.secondPageStarts)
        {
            EXPECT_TRUE(Squeezed(pages.PageText(2)).StartsWith(c.secondPageStarts)) << pages.PageText(2);
        }
        if (c.secondPageDoesNotStart)
        {
            EXPECT_FALSE(Squeezed(pages.PageText(2)).StartsWith(c.secondPageDoesNotStart)) << pages.PageText(2);
        }
    }
}

// Whether any pixel of the image is exactly the colour.
bool Shows(const wxImage& image, unsigned char red, unsigned char green, unsigned char blue)
{
    // wxImage keeps three bytes a pixel, row after row without padding, so one pointer can walk
    // the whole picture. The exact match suits flat backgrounds; smoothed edges of glyphs do not
    // count.
    const unsigned char* pixel = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, pixel += 3)
    {
        if (pixel[0] == red && pixel[1] == green && pixel[2] == blue)
            return true;
    }
    return false;
}

// The page drawn on a white bitmap of A4 at 96 dpi, one layout pixel a CSS pixel.
wxImage DrawnPage(const wxString& html)
{
    const PageScale scale{210, 297, 3.78f, 3.78f, 1, 1, 1123};
    wxBitmap bitmap(794, 1123, 24);
    wxMemoryDC dc(bitmap);
    ReportPages pages(PageFrame{}, std::make_shared<PageImages>());
    pages.SetPage(dc, scale);
    wxString document = html;
    pages.LayOutBody(dc, document, false, {});
    pages.Paginate();
    // A new bitmap has no defined contents, so it is painted white before the page is rendered;
    // leftover pixels could otherwise be taken for lines or colours.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    pages.RenderPage(dc, scale, 1);
    // The bitmap is released from the DC before it is converted, as wxWidgets expects of a bitmap
    // whose contents are used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// Allows for slight smoothing of pure blue. White fails on red and green, black fails on blue, and
// an even mix of blue and white, about 128, 128, 255, fails as well.
bool IsBlue(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) < 60 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) > 200;
}

// The runs of blue pixels down the column x, as "top+height" each.
std::string BlueRunsDown(const wxImage& image, int x)
{
    // Blue at row 100 and at rows 120 to 122 gives "100+1 120+3". The inner loop leaves y on the
    // first row after the run, which is known not to be blue, so the outer step may pass over it.
    // A run that reaches the bottom edge ends there.
    std::string runs;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        if (!IsBlue(image, x, y))
            continue;
        const int top = y;
        while (y < image.GetHeight() && IsBlue(image, x, y))
            ++y;
        runs += (runs.empty() ? "" : " ") + std::to_string(top) + "+" + std::to_string(y - top);
    }
    return runs;
}

// The heights of the runs alone, and their count.
std::string RunHeights(const std::string& runs)
{
    // Turns "100+1 120+3" into "1 3". After the last run no blank is found, and the huge length
    // that results is cut by substr to the end of the string.
    std::string heights;
    for (std::size_t at = runs.find('+'); at != std::string::npos; at = runs.find('+', at + 1))
        heights += (heights.empty() ? "" : " ") + runs.substr(at + 1, runs.find(' ', at) - at - 1);
    return heights;
}

TEST(PageStyles, BordersAreDrawnOnTheEdgesOfTablesAndCells)
{
    const wxString rows = L"<tr><td>один</td><td>два</td></tr><tr><td>три</td><td>четыре</td></tr>"
                          L"<tr><td>пять</td><td>шесть</td></tr>";
    struct BorderCase
    {
        const char* name;
        wxString html;
        const char* heights;  // of the blue lines down the first column, top to bottom
    };
    // With three rows, collapsed borders give 4 lines (top, two between rows, bottom) and separate
    // ones 3 * 2 = 6. In "1 3 1" the second row's 3px top replaces the 1px bottom of the row above
    // instead of adding to it, which would give 4.
    const std::vector<BorderCase> cases = {
        {"collapsed: one line between two rows",
         L"<style>table { border-collapse: collapse } td { border: 1px solid #0000ff }</style><table>" + rows +
             L"</table>",
         "1 1 1 1"},
        {"separate: every cell its own frame",
         L"<style>td { border: 1px solid #0000ff }</style><table>" + rows + L"</table>", "1 1 1 1 1 1"},
        {"collapsed, the wider of two lines",
         L"<style>table { border-collapse: collapse } td { border: 1px solid #0000ff }"
         L" tr.total td { border-top: 3px solid #0000ff }</style><table>"
         L"<tr><td>один</td><td>два</td></tr><tr class=total><td>три</td><td>четыре</td></tr></table>",
         "1 3 1"},
        {"collapsed: a line that only the cell above has",
         L"<style>table { border-collapse: collapse } tr.first td { border-bottom: 2px solid #0000ff }</style><table>"
         L"<tr class=first><td>один</td><td>два</td></tr><tr><td>три</td><td>четыре</td></tr></table>",
         "2"},
        {"the table's frame alone",
         L"<table style=\"border: 3px solid #0000ff\">" + rows + L"</table>", "3 3"},
    };
    for (const BorderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxImage page = DrawnPage(L"<html><body>" + c.html + L"</body></html>");
        // 20 pixels into the first cell from the body's left edge at 25 mm.
        const std::string runs = BlueRunsDown(page, 95 + 20);
        // Only thicknesses are compared, because where the lines lie depends on the height of the
        // text and so on the fonts installed. The full runs, with their tops, are printed on a
        // failure.
        EXPECT_EQ(RunHeights(runs), c.heights) << runs;
    }
}

TEST(PageStyles, ACellsColourIsDrawnInTheCellAndNotAfterTheTable)
{
    const wxImage page =
        DrawnPage(L"<html><head><style>td.sum { color: #0000ff } table { background-color: #ffff00 }</style></head>"
                  L"<body><table><tr><td>итог</td><td class=sum>ИТОГО СУММА</td></tr></table>"
                  L"<p>ПОСЛЕ ТАБЛИЦЫ ЧЁРНЫМ</p></body></html>");
    // Two passes are needed: the table's lowest yellow row must be known before blue pixels can be
    // sorted into those inside the table and those after it.
    int blueAbove = 0, blueBelow = 0, tableBottom = 0;
    for (int y = 0; y < page.GetHeight(); ++y)
    {
        for (int x = 0; x < page.GetWidth(); ++x)
        {
            if (page.GetRed(x, y) == 255 && page.GetGreen(x, y) == 255 && page.GetBlue(x, y) == 0)
                tableBottom = std::max(tableBottom, y);
        }
    }
    // Without any yellow, tableBottom would stay 0 and nearly the whole page would count as after
    // the table, so the counts below would mean nothing.
    ASSERT_GT(tableBottom, 0) << "the table's background";
    for (int y = 0; y < page.GetHeight(); ++y)
    {
        // The conditional yields the counter itself, not its value, so the addition goes to one of
        // the two. The row tableBottom still belongs to the table.
        for (int x = 0; x < page.GetWidth(); ++x)
            (y <= tableBottom ? blueAbove : blueBelow) += IsBlue(page, x, y) ? 1 : 0;
    }
    EXPECT_GT(blueAbove, 20) << "the cell's words in its colour";
    EXPECT_EQ(blueBelow, 0) << "the colour runs on after the table";
}

TEST(PageStyles, ALinksColourFromARuleWinsOverTheLinkColour)
{
    const wxImage page = DrawnPage(L"<html><head><style>a { color: #00c000 }</style></head>"
                                   L"<body><p><a href=\"http://example.org/\">ССЫЛКА НА СТРАНИЦУ</a></p></body></html>");
    // The rule's #00c000 has a green of 192, above the limit of 150. wxHtml draws links in blue by
    // default, so even one blue pixel shows that the link colour still got through, in the words
    // or in their underline.
    int green = 0, blue = 0;
    for (int y = 0; y < page.GetHeight(); ++y)
    {
        for (int x = 0; x < page.GetWidth(); ++x)
        {
            green += page.GetRed(x, y) < 60 && page.GetGreen(x, y) > 150 && page.GetBlue(x, y) < 60 ? 1 : 0;
            blue += IsBlue(page, x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(green, 20);
    EXPECT_EQ(blue, 0);
}

TEST(PageStyles, TheReportsRulesAndTheirOwnStyleThePageHeaderAndFooter)
{
    const PageScale scale{210, 297, 3.78f, 3.78f, 1, 1, 1123};
    wxBitmap bitmap(794, 1123, 24);
    wxMemoryDC dc(bitmap);
    // The header uses the class mark but brings no rule for it; that rule stands in the report's
    // own head. The footer carries its rule itself. Red and green occur nowhere else on the page,
    // so finding each colour proves that its rule was applied.
    PageFrame frame;
    frame.header = L"<table width=100%><tr><td class=mark>Шапка</td></tr></table>";
    frame.footer = L"<style>td.foot { background-color: #00ff00 }</style>"
                   L"<table width=100%><tr><td class=foot>Подвал @PAGENUM@</td></tr></table>";
    ReportPages pages(frame, std::make_shared<PageImages>());
    pages.SetPage(dc, scale);
    wxString document = L"<html><head><style>td.mark { background-color: #ff0000 }</style></head>"
                        L"<body><p>Текст отчёта</p></body></html>";
    pages.LayOutBody(dc, document, false, {});
    pages.Paginate();
    ASSERT_EQ(pages.PageCount(), 1);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    pages.RenderPage(dc, scale, 1);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    EXPECT_TRUE(Shows(image, 255, 0, 0)) << "the report's rule in the header";
    EXPECT_TRUE(Shows(image, 0, 255, 0)) << "the footer's own rule";
}

}  // namespace
