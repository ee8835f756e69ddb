// Blocks that stand in a table outside its cells, as hand-written templates have them: the
// report lays out, with their text, where wxHtml's handlers of those blocks closed the table's
// container past the document's root and crashed.
#include "layout/page_images.h"
#include "layout/report_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {

TEST(TableStrays, BlocksOutsideTheCellsOfATableLayOutWithTheirText)
{
    struct StrayCase
    {
        const char* name;
        wxString html;
        std::vector<const wchar_t*> words;
    };
    const wxString kept = L"<div style=\"page-break-inside:avoid\">";
    const std::vector<StrayCase> cases = {
        {"blocks kept whole around a caption", L"<table border=1>" + kept + kept + kept + L"<th>шапка</table><p>после</p>",
         {L"шапка", L"после"}},
        {"a paragraph before the rows", L"<table><p>абзац<tr><td>ячейка</td></tr></table>", {L"абзац", L"ячейка"}},
        {"a heading in a row", L"<table><tr><h3>заголовок</h3><td>ячейка</td></tr></table>", {L"заголовок", L"ячейка"}},
        {"a list around the rows", L"<table><ul><li>пункт<tr><td>ячейка</td></tr></ul></table>", {L"пункт", L"ячейка"}},
        {"styled", L"<style>td { color: red }</style><table><div><center>центр<tr><td>ячейка</td></tr></center></div></table>",
         {L"центр", L"ячейка"}},
    };
    const PageScale scale{210, 297, 3.78f, 3.78f, 1, 1, 1123};
    wxBitmap bitmap(794, 1123, 24);
    wxMemoryDC dc(bitmap);
    for (const StrayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportPages pages(PageFrame{}, std::make_shared<PageImages>());
        pages.SetPage(dc, scale);
        wxString document = L"<html><body>" + c.html + L"</body></html>";
        pages.LayOutBody(dc, document, false, {});
        pages.Paginate();
        ASSERT_EQ(pages.PageCount(), 1);
        pages.RenderPage(dc, scale, 1);
        const wxString text = pages.PageText(1);
        for (const wchar_t* word : c.words)
            EXPECT_NE(text.Find(word), wxNOT_FOUND) << text;
    }
}

}  // namespace
