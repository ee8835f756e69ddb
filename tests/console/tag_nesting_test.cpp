#include "layout/report_document.h"
#include "layout/tag_nesting.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

std::string Repeat(const std::string& text, std::size_t times)
{
    std::string repeated;
    repeated.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

std::string Erased(std::string text, const std::string& what)
{
    for (std::size_t at; (at = text.find(what)) != std::string::npos;)
        text.erase(at, what.size());
    return text;
}

// What a template and the table writer make: a head with a style and a script, rows written
// without blanks between them, closed and unclosed tags, page breaks, comments, nested lists.
std::string OrdinaryReport(int rows)
{
    std::string html =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
        "<title>\xce\xf1\xf2\xe0\xf2\xea\xe8</title><style>td { color: red } </style>"
        "<script>if (a < b && c > d) document.write('<b>');</script></head><body>\n"
        "<!-- header --><h1 align=center>\xce\xf1\xf2\xe0\xf2\xea\xe8</h1><p>\xd1\xea\xeb\xe0\xe4 <b>1</b><br>"
        "<ul><li>a<ul><li>b<ol><li>c<li>d</ol></ul><li>e</ul>"
        "<div style=\"page-break-before:always\"></div><p title=\"x > y\">"
        "<table border=1 width=\"100%\"><tr><td bgcolor='#c0c0c0'>id</td><td>name</td></tr>";
    for (int row = 0; row < rows; ++row)
        html += "<tr><td align=right>" + std::to_string(row) + "</td><td><font color=red><i>\xe8\xec\xff " +
                std::to_string(row) + "</i></font></td></tr>";
    return html + "</table><div style=\"page-break-before:always\"><p>\xca\xee\xed\xe5\xf6</body></html>";
}

TEST(TagNesting, KeepsAnOrdinaryReportInItsOwnBuffer)
{
    for (int rows : {0, 3, 20000})
    {
        SCOPED_TRACE(rows);
        std::string html = OrdinaryReport(rows);
        const std::string original = html;
        const char* const buffer = html.data();
        EXPECT_EQ(BoundTagNesting(html), 0u);
        EXPECT_EQ(html, original);
        // The preview's path for large reports: nothing is copied when nothing is dropped.
        EXPECT_EQ(html.data(), buffer);
    }
}

// Small limits keep the cases short; wxHtml nests the same way at any depth.
TEST(TagNesting, DropsWhatTheRendererNestsTooDeep)
{
    const struct
    {
        const char* name;
        std::string html;
        std::string bounded;
        std::size_t dropped;
    } cases[] = {
        {"unclosed tags at the end nest when their handler parses what follows", "<b><i><u><font><tt>x",
         "<b><i><u><font>x", 1},
        {"unclosed tags that nest only when closed stay flat", "<p><center><x><li><dd><p><center><x><li><dd>x",
         "<p><center><x><li><dd><p><center><x><li><dd>x", 0},
        {"a cell outside a table is such a tag", "<td><td><td><td><td>x", "<td><td><td><td><td>x", 0},
        {"cells whose closing tags are left out nest inside each other", "<table><td><td><td><td>x",
         "<table><td><td><td>x", 1},
        {"the closing tags of dropped tags go with them", "<x><x><x><x><x><x>y</x></x></x></x></x></x>",
         "<x><x><x><x>y</x></x></x></x>", 2},
        {"names pair whatever their case", "<FONT><Font><font><fOnT><FoNt>x</FONT></font></FONT></font></font>",
         "<FONT><Font><font><fOnT>x</font></FONT></font></font>", 1},
        {"tags inside a comment are not tags", "<!-- <b><b><b><b><b> --><b>x", "<!-- <b><b><b><b><b> --><b>x", 0},
        {"closing tags inside a comment pair with nothing", "<b><b><b><b><b><!-- </b></b></b></b></b> -->x",
         "<b><b><b><b><!-- </b></b></b></b></b> -->x", 1},
        // The renderer skips only the "<!--" of a comment that never ends.
        {"tags after a comment that never ends are read", "<!--<b><b><b><b><b>x", "<!--<b><b><b><b>x", 1},
        {"script and style hold no tags", "<script><b><b><b><b><b></script><style><b><b><b><b><b></style>x",
         "<script><b><b><b><b><b></script><style><b><b><b><b><b></style>x", 0},
        // The renderer skips to the first "</script" but takes "</scriptx>" for another tag: the
        // tags it skipped reach the end of what holds them.
        {"tags that the closing-tag search skipped nest", "<script><x><x><x><x><x></scriptx>y",
         "<script><x><x><x><x></scriptx>y", 1},
        // The title's handler parses nothing, but the tree is built and freed by recursion too.
        {"tags nested in the tree that the parser skips", "<title><x><x><x><x><x>t</x></x></x></x></x></title>",
         "<title><x><x><x>t</x></x></x></title>", 2},
        // The parser goes over a closed map a second time, its cursors already past it, and takes
        // the next tag there.
        {"a map pushes the tag after it a level deeper", "<map>a</map><b><b><b><b>x", "<map>a</map><b><b><b>x", 1},
        {"an unclosed font ends with its cell", "<table><tr><td><font>a</td>\n<td><font>b</td></tr></table>",
         "<table><tr><td><font>a</td>\n<td><font>b</td></tr></table>", 0},
        // With no text between them, the renderer parses the next cell inside the unclosed font.
        {"an unclosed font pushes the next cell a level deeper",
         "<table><tr><td><font>a</td><td><font>b</td></tr></table>", "<table><tr><td><font>a</td><td>b</td></tr></table>",
         1},
        // The </font> goes to the latest unpaired <font>, so each first <font> reaches the end.
        {"an opening tag whose closing tag a later one took",
         Repeat("<font>a<td><font>b</td></font>", 3), Repeat("<font>a<td><font>b</td></font>", 2) + "<font>a<td>b</td>", 1},
        {"links without href and plain divisions stay flat", "<a name=x><a name=x><a name=x><a name=x><a name=x><div><div><div><div><div>y",
         "<a name=x><a name=x><a name=x><a name=x><a name=x><div><div><div><div><div>y", 0},
        {"links and aligned divisions nest", "<a href=x><a href=x><div align=center><div align=center><div align=center>y",
         "<a href=x><a href=x><div align=center><div align=center>y", 1},
        {"tags that do not nest go too beyond the depth", "<b><b><b><b><b><br><p>x", "<b><b><b><b>x", 3},
        // A '>' in a quoted value does not end the tag, so the whole tag goes.
        {"a quoted '>'", "<b><b><b><b><b title=\"a>b\">x", "<b><b><b><b>x", 1},
        {"lists nest no deeper than their limit", "<ul><li><ul><li><ul><li>x", "<ul><li><ul><li><li>x", 1},
        {"a pre inside a pre", "<pre>a<pre>b", "<pre>ab", 1},
    };
    const TagNestingLimits limits{4, 2, 1};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        std::string html = row.html;
        EXPECT_EQ(BoundTagNesting(html, limits), row.dropped);
        EXPECT_EQ(html, row.bounded);
        EXPECT_EQ(BoundTagNesting(html, limits), 0u);
    }
}

TEST(TagNesting, BoundsValuesThatOverflowedTheRenderersStack)
{
    const std::size_t n = 100000;
    const struct
    {
        const char* name;
        std::string html;
        std::string bounded;
        std::size_t dropped;
    } cases[] = {
        {"unclosed fonts in a cell", "<table><tr><td>" + Repeat("<font size=+1>", 10000) + "x</td></tr></table>",
         "<table><tr><td>" + Repeat("<font size=+1>", 497) + "x</td></tr></table>", 9503},
        {"closed blockquotes", Repeat("<blockquote>", n) + "x" + Repeat("</blockquote>", n),
         Repeat("<blockquote>", 500) + "x" + Repeat("</blockquote>", 500), n - 500},
        // A table and its cell are a level each; the rows do not nest.
        {"unclosed tables", Repeat("<table><tr><td>", n) + "x", Repeat("<table><tr><td>", 250) + "x", 3 * (n - 250)},
        // Eight lists, then the items of the dropped lists up to the depth.
        {"unclosed lists", Repeat("<ul><li>", n) + "x", Repeat("<ul><li>", 8) + Repeat("<li>", 491) + "x",
         (n - 8) + (n - 499)},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        std::string html = row.html;
        EXPECT_EQ(BoundTagNesting(html), row.dropped);
        EXPECT_EQ(html, row.bounded);
        EXPECT_EQ(BoundTagNesting(html), 0u);
    }
}

TEST(TagNesting, DropsAnUnclosedTagRatherThanTheRowsAfterIt)
{
    // Written as the table writer does, an unclosed <b> in a value makes the renderer parse each
    // row inside the one before: dropping the <b> is enough, the rows stay.
    std::string html = "<table>";
    for (int row = 0; row < 2000; ++row)
        html += "<tr><td><b>" + std::to_string(row) + "</td><td>x</td></tr>";
    html += "</table>";
    const std::string original = html;
    const std::size_t dropped = BoundTagNesting(html);
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(original.size() - html.size(), dropped * 3);
    EXPECT_EQ(Erased(html, "<b>"), Erased(original, "<b>"));
    EXPECT_EQ(BoundTagNesting(html), 0u);
}

TEST(TagNesting, PreparingTheReportLogsOneLinePerDocument)
{
    TempWorkingFolder folder;
    const std::string cell = "<p>\xcf\xf0\xe8\xe2\xe5\xf2<table><tr><td>";
    const std::string deep = cell + Repeat("<font size=+1>", 10000) + "x</td></tr></table>";
    EXPECT_EQ(PrepareReport(deep), DecodeReport(cell + Repeat("<font size=+1>", 497) + "x</td></tr></table>"));
    EXPECT_EQ(PrepareReport(OrdinaryReport(3)), DecodeReport(OrdinaryReport(3)));
    ExpectLogEntries("error.log",
                     {"Too deeply nested tags in the report: 9503 dropped beyond depth 500 (8 for lists, 2 for pre)"});
}

}  // namespace
