/*
 * Checks how tables written by query blocks are found in a report's HTML, and how a report is then
 * read in bands of their rows. BlockRows and BlockTable generate such tables with predictable
 * text, which the tests use to work out row positions and contents independently. The first two
 * tests call FindBlockTableRows on strings in memory; the last compares a ReportBands over a
 * mapped file with one over the same bytes in memory. The expectations depend on the exact
 * spelling of the generated tags, so a change to the helpers changes the tests too.
 */
#include "layout/block_table_rows.h"
#include "layout/mapped_report.h"
#include "layout/report_bands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// Binary mode keeps the bytes as they are in the file. A file that can't be opened reads as an
// empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The expected output of a template test, used here as input.
std::string Golden(const char* name)
{
    return ReadFile(std::string(REPORTPRINT_SOURCE_DIR) + "/tests/data/templates/" + name + "/expected.html");
}

// rows rows of a block's table of two columns, the first right-aligned.
std::string BlockRows(int rows)
{
    // Row 3 is "<tr><td align=right>3</td><td>name &amp; 21</td></tr>". The multiple of 7 lets a
    // test recognise a row by its second cell, and the growing numbers make rows differ in length,
    // so positions can't be had by multiplying.
    std::string html;
    for (int row = 1; row <= rows; ++row)
        html += "<tr><td align=right>" + std::to_string(row) + "</td><td>name &amp; " + std::to_string(row * 7) +
                "</td></tr>";
    return html;
}

// The captions are bare cells straight after the table tag, with no row around them, so the first
// "<tr>" in the table opens the first row of data.
std::string BlockTable(int rows)
{
    return "<QUERY_TABLE NameFields='A|B'><table border=1><td align=right>A</td><td>B</td>" + BlockRows(rows) +
           "</table></QUERY_TABLE>";
}

}  // namespace

TEST(BlockTableRows, FindsTheTablesWrittenAsBlocksWriteThemAndNoOthers)
{
    // The tables expected to be missed differ from a block's output in one detail apiece, such as
    // a cell too few or upper-case tags, and an empty string means that nothing is found. "2x3cb
    // 2x40cb" reads as two tables of two columns, with 3 and 40 rows, both with captions and both
    // after a QUERY_TABLE tag.
    const struct
    {
        const char* name;
        std::string report;
        const char* found;  // columns x rows, "c" for captions and "b" after a QUERY_TABLE tag, per table
    } cases[] = {
        {"the example's table, written by the block", Golden("table_example"), "2x2cb"},
        // A table of captions alone, one without captions, an empty one.
        {"the blocks at their edges", Golden("edge_blocks"), "1x2b 1x2b"},
        {"a value with markup", Golden("stock"), ""},
        {"two tables and text around them", "<p>a</p>" + BlockTable(3) + "<p>b</p>" + BlockTable(40) + "<p>c</p>",
         "2x3cb 2x40cb"},
        // Its first row is the template's caption row.
        {"a table of the template without captions",
         "<table border=1>" + BlockRows(5) + "</table>", ""},
        {"a table of the template with cells before its first row",
         "<table><td>A</td><td>B</td>" + BlockRows(5) + "</table>", "2x5c"},
        {"a span in a cell's opener",
         "<QUERY_TABLE><table><tr><td rowspan=2>1</td></tr><tr><td rowspan=2>2</td></tr></table></QUERY_TABLE>", ""},
        {"a row with another opener",
         "<QUERY_TABLE><table><tr><td>1</td></tr><tr><td align=left>2</td></tr></table></QUERY_TABLE>", ""},
        {"a row with a cell too few",
         "<QUERY_TABLE><table><tr><td>1</td><td>x</td></tr><tr><td>2</td></tr></table></QUERY_TABLE>", ""},
        {"text after the last row", "<QUERY_TABLE><table>" + BlockRows(2) + "x</table></QUERY_TABLE>", ""},
        {"captions of another count than the columns",
         "<QUERY_TABLE><table><td>A</td>" + BlockRows(2) + "</table></QUERY_TABLE>", ""},
        {"a row in the captions",
         "<QUERY_TABLE><table><td>A</td><td><table><tr><td>B</td></tr></table></td>" + BlockRows(2) +
             "</table></QUERY_TABLE>",
         ""},
        {"tags as the template writes them", "<QUERY_TABLE><TABLE><TR><TD>1</TD></TR></TABLE></QUERY_TABLE>", ""},
        {"a report cut off in a row", "<QUERY_TABLE><table>" + BlockRows(3).substr(0, 60), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string found;
        // The 1 is the least number of rows a table needs to be reported, so even the one-row
        // tables can't be missed for their size.
        for (const BlockTableRows& table : FindBlockTableRows(c.report, 1))
        {
            found += (found.empty() ? "" : " ") + std::to_string(table.columns) + "x" + std::to_string(table.rows) +
                     (table.captions ? "c" : "") + (table.fromBlock ? "b" : "");
            // The places are byte offsets into the report: end is where the closing tag starts,
            // not where it stops, and firstRow is at the tag of the first row.
            EXPECT_EQ(c.report.compare(table.end, 8, "</table>"), 0);
            EXPECT_EQ(c.report.compare(table.firstRow, 4, "<tr>"), 0);
        }
        EXPECT_EQ(found, c.found);
    }
    // The bound is inclusive: with 40 asked for, 39 rows are too few and 40 are enough.
    EXPECT_TRUE(FindBlockTableRows(BlockTable(39), 40).empty());
    EXPECT_EQ(FindBlockTableRows(BlockTable(40), 40).size(), 1u);
}

TEST(BlockTableRows, FindsEveryRowFromThePlacesKept)
{
    const std::string report = "<p>x</p>" + BlockTable(70);
    const std::vector<BlockTableRows> tables = FindBlockTableRows(report, 1);
    ASSERT_EQ(tables.size(), 1u);
    // Walks the report alongside RowStart. Rows follow one another without a gap, so the next one
    // starts right after the five characters of "</tr>".
    std::size_t at = tables[0].firstRow;
    for (std::size_t row = 0; row < 70; ++row)
    {
        SCOPED_TRACE(row);
        ASSERT_EQ(tables[0].RowStart(report, row), at);
        at = report.find("</tr>", at) + 5;
    }
    // The index one past the last row is accepted too and gives the end of the rows, so a range of
    // rows can be closed without a special case.
    EXPECT_EQ(tables[0].RowStart(report, 70), tables[0].end);
}

// The bands of a report file read through its mapping against those of its bytes in memory.
TEST(ReportBands, AFileReadABandAtATimeGivesTheTextsOfTheBytesInMemory)
{
    // The Cyrillic heading stands before the table on purpose: its letters take two bytes each in
    // UTF-8, so offsets in bytes and in characters differ from there on.
    const std::string report = "<html><head><meta charset=\"utf-8\"><style>td { color: red }</style></head><body>"
                               "<h3>Остатки</h3>" +
                               BlockTable(900) + "<p>Итого</p></body></html>";
    const std::string path = testing::TempDir() + "banded-report.html";
    {
        // The inner block closes the stream, which flushes it, before the file is mapped.
        std::ofstream file(path, std::ios::binary);
        file << report;
    }
    const ReportBands inMemory(std::make_shared<const std::string>(report), 50);
    const ReportBands mapped(MappedReport::Open(path), 50);
    ASSERT_TRUE(inMemory.Streams());
    ASSERT_TRUE(mapped.Streams());
    EXPECT_TRUE(mapped.WithinNestingBounds());
    // The skeleton is the report without the table's rows: captions, tags and the text around them
    // stay.
    EXPECT_EQ(mapped.Skeleton(), "<html><head><meta charset=\"utf-8\"><style>td { color: red }</style></head><body>"
                                 "<h3>Остатки</h3><QUERY_TABLE NameFields='A|B'><table border=1><td align=right>A"
                                 "</td><td>B</td></table></QUERY_TABLE><p>Итого</p></body></html>");
    // One range starts at the first row, one lies in the middle, and the last asks for rows up to
    // 950 of a table that has 900, where both readers must still agree.
    for (const auto& rows : {std::make_pair(0, 50), std::make_pair(450, 520), std::make_pair(880, 950)})
    {
        SCOPED_TRACE(rows.first);
        const ReportBands::Text a = inMemory.BandText({{rows.first, rows.second}});
        const ReportBands::Text b = mapped.BandText({{rows.first, rows.second}});
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.tableContents, b.tableContents);
        // The characters before the table's cells, in UTF-8 more than one byte each.
        EXPECT_EQ(a.text.substr(0, a.tableContents[0]).Right(16), L"<table border=1>");
        // Ranges count rows from 0 but BlockRows numbers them from 1, hence the + 1: the range
        // from 880 must contain "name &amp; 6167", which is 881 * 7.
        EXPECT_TRUE(a.text.Contains(L"name &amp; " + std::to_wstring((rows.first + 1) * 7) + L"</td>"));
    }
    EXPECT_EQ(mapped.WholeText(), inMemory.WholeText());
    std::remove(path.c_str());

    // Nested deeper than the layout allows, the report goes through BoundReport whole.
    std::string deep;
    // The depth comes from plain div elements around the table, all closed again below, so the
    // nesting is what sets this report apart.
    for (int level = 0; level < 600; ++level)
        deep += "<div>";
    const std::string deepPath = testing::TempDir() + "banded-deep.html";
    {
        std::ofstream file(deepPath, std::ios::binary);
        file << deep << BlockTable(3000);
        for (int level = 0; level < 600; ++level)
            file << "</div>";
    }
    const ReportBands deepBands(MappedReport::Open(deepPath), 50);
    // The two answers are independent: the table is still one to read in bands, though the nesting
    // is out of bounds.
    EXPECT_TRUE(deepBands.Streams());
    EXPECT_FALSE(deepBands.WithinNestingBounds());
    std::remove(deepPath.c_str());
}
