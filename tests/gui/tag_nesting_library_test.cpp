// BoundTagNesting against wxHtml's own parser: a document is within limits exactly
// when wxHtml nests it no deeper than them, and what the bound leaves of a deeper one is within.
#include "layout/report_document.h"
#include "layout/tag_nesting.h"
#include "tests/support/library_nesting.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {

// Stands for no limit: as the largest size_t it lets a check bind one measure while the other two
// cannot remove a tag.
constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

// Builds deep or long markup from one fragment: Repeat("<ul><li>", 3) opens three lists, each
// inside the one before, and zero times gives an empty string.
std::string Repeat(const std::string& text, std::size_t times)
{
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// For each measure alone: the document is kept whole at the depth the library reaches, and below
// it loses tags until the library reaches no deeper than the limit. The bound reads a <pre>'s
// content in place, where the library parses a copy of it with cursors of its own, and may take
// a document with a <pre> for deeper.
void ExpectLibraryDepths(const std::string& html, wxDC& dc)
{
    // The depths of the untouched document are what both checks below are measured against. The
    // two flags must be false before any depth is compared. A failed ASSERT returns from this
    // helper alone, so the caller goes on with its next row.
    const LibraryNesting library = NestingInLibrary(DecodeReport(html), dc);
    ASSERT_FALSE(library.copyUnlikeLibrary);
    ASSERT_FALSE(library.preCopyDiffers);
    // Each measure pairs a pointer to a member of LibraryNesting with one to a member of
    // TagNestingLimits, so the same steps serve them all.
    for (const NestingMeasure& measure : kNestingMeasures)
    {
        SCOPED_TRACE(measure.name);
        const std::size_t reached = library.*measure.reached;
        // Made anew for each measure, so that the limit set for one does not carry over into the
        // next.
        TagNestingLimits limits{kUnlimited, kUnlimited, kUnlimited};
        limits.*measure.limit = reached;
        // BoundTagNesting edits the string it is given, so each call starts from a fresh copy of
        // html.
        std::string bounded = html;
        // With a <pre> the bound may count deeper than the library and remove tags at this very
        // limit, so the exact fit is asked only of documents without one. The checks one step
        // lower still apply to both kinds.
        if (library.pres == 0)
        {
            EXPECT_EQ(BoundTagNesting(bounded, limits), 0u) << "the library reaches " << reached;
        }
        // There is no lower limit to try, and reached - 1 would wrap round to the largest size_t,
        // which limits nothing.
        if (reached == 0)
            continue;
        // If the library reaches 3, a limit of 3 must have removed nothing above, while a limit of
        // 2 must remove at least one tag here and leave a document that the library nests no
        // deeper than 2.
        limits.*measure.limit = reached - 1;
        bounded = html;
        EXPECT_GT(BoundTagNesting(bounded, limits), 0u) << "the library reaches " << reached;
        // What is left is parsed again by the library itself, so the bound's own count is not
        // taken on trust. The result may be lower than the limit, as removing one tag can take
        // away more than one level.
        EXPECT_LE(NestingInLibrary(DecodeReport(bounded), dc).*measure.reached, reached - 1) << bounded;
    }
}

// Gives the library's parser a device context to work with. The bitmap is declared before dc
// because members are built in that order and dc draws on it; they are destroyed in reverse, so dc
// goes first.
class TagNestingInLibrary : public testing::Test
{
protected:
    wxBitmap bitmap{64, 64, 24};
    wxMemoryDC dc{bitmap};
};

TEST_F(TagNestingInLibrary, SameDepthsAsTheLibrarysParser)
{
    const struct
    {
        const char* name;
        // A std::string and not a pointer, since one row holds zero bytes and passes its length; a
        // plain C string would end at the first of them.
        std::string html;
    } cases[] = {
        {"no tags", "text"},
        {"unclosed tags whose handlers parse what follows", "<b><i><u><font><tt><em><strong>x"},
        {"every other tag whose handler parses what follows",
         "<dl><h1><h2><h3><h4><h5><h6><del><kbd><big><sub><sup><cite><code><samp><span><small><strike><address>x"},
        {"unclosed tags that nest only when closed", "<p><center><x><li><dd><p><center><x><li><dd>x"},
        {"closed tags of no handler", "<x><y><z>a</z></y></x>"},
        {"misnested closing tags", "<b><i>a</b>b</i><u><s>c</u></s>"},
        {"a closing tag with no opening tag", "</b></b><b>a</b></font></td>"},
        {"names in any case", "<FONT><Font><font><fOnT><FoNt>x</FONT></font></FONT></font></font>"},
        {"a cell outside a table", "<td><td><td><th><th>x"},
        {"cells without closing tags in a table", "<table><tr><td><td><th><td>x"},
        {"a closing cell tag ends an unclosed font", "<table><tr><td><font>a</td>\n<td><font>b</td></tr></table>"},
        {"an unclosed font with the next cell right after it",
         "<table><tr><td><font>a</td><td><font>b</td></tr></table>"},
        {"a closing font taken by a later font", Repeat("<font>a<td><font>b</td></font>", 3)},
        {"tables in cells", "<table><tr><td><table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>"},
        {"unclosed tables", Repeat("<table><tr><td>", 6) + "x"},
        {"nested lists", "<ul><li>a<ul><li>b<ol><li>c<li>d</ol></ul><li>e</ul><ol><li><ul><li>f"},
        {"unclosed lists", Repeat("<ul><li>", 6) + "x"},
        {"lists in a table", "<table><tr><td><ul><li><ol><li>x</ol></ul></td></tr></table>"},
        {"a pre in a pre", "<pre>a<pre>b<b>c</b></pre>d</pre>"},
        {"unclosed pre", "<pre>a<pre>b<i><i>c"},
        {"a pre with line breaks", "<pre>a\nb\n<b>c\nd</b>\n</pre>"},
        {"a comment holds tags", "<!-- <b><b><b><b><b> --><b>x"},
        {"closing tags inside a comment", "<b><b><b><!-- </b></b></b> -->x"},
        {"a comment that never ends", "<!--<b><b><b><b>x"},
        {"a comment with blanks before its end", "<!-- a -- \n >b<b><i>c"},
        {"script and style", "<script><b><b><b><b></script><style><b><b></style><b>x"},
        {"a script whose closing tag is spelled with blanks", "<script><b><b></ SCR IPT ><b>x"},
        {"the script's search skips a tag it takes for another", "<script><x><x><x><x></scriptx>y"},
        {"a script that never ends", "<b><script><i><i><i>x"},
        {"a title holds tags the parser does not reach", "<title><x><x><x><x>t</x></x></x></x></title>"},
        {"a map is parsed twice", "<map>a</map><b><b><b>x"},
        {"maps in maps", "<map><map><b>a</b></map></map><i>x"},
        {"links with and without href", "<a name=x><a name=x><a href=x><a href=x><a href=y>y"},
        {"divisions", "<div><div><div align=center><div style=\"page-break-inside:avoid\"><div style='x&amp;'>y"},
        {"a quoted '>' in an attribute", "<b title=\"a>b\"><i title='<i>'><u>x"},
        {"a tag without its '>'", "<b><i>a<u"},
        {"a '<' in text", "a < b <b> c <i"},
        {"a zero byte in a name", std::string("<b\0x><b>a</b\0x>", 16)},
        {"subscripts and headings", "<sub><sup><h1><h2><big><small>x"},
        {"blockquotes and addresses", "<blockquote><address><blockquote>x</blockquote>"},
        {"a whole page", "<html><head><title>t</title><style>td {}</style></head><body><h1 align=center>T</h1>"
                         "<table border=1><tr><td bgcolor=red><b>1</td><td><i>2</i></td></tr></table></body></html>"},
        {"fonts beyond the depth of the report's limit",
         "<table><tr><td>" + Repeat("<font size=+1>", 520) + "x</td></tr></table>"},
        {"closed blockquotes beyond it", Repeat("<blockquote>", 510) + "x" + Repeat("</blockquote>", 510)},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Each row runs through every measure on the same dc, and the trace above names the row in
        // any failure inside the helper.
        ExpectLibraryDepths(row.html, dc);
    }
}

}  // namespace
