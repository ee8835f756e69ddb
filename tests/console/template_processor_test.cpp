/*
 * Checks how a report template becomes a report: CopyTemplate reads a source, copies it to a sink
 * and hands each query block to a BlockWriter. A recording writer stands in for the real blocks,
 * so the expected texts show both where a block ran and what it received. Further tests cover the
 * file sink, reading attributes from a start tag, splitting lists and pacing progress reports.
 * Most of them are tables of cases run through one assertion.
 */
#include "report/report_sink.h"
#include "report/row_progress.h"
#include "report/tag_attributes.h"
#include "report/template_processor.h"
#include "report/template_source.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>

using namespace std::string_literals;

namespace {

// Writes what each block was handed where its rows would stand: {T start tag|query}, {L start tag|query}.
class RecordingBlocks : public BlockWriter
{
public:
    // The letter in the braces tells which of the two methods was called. The start tag shows up
    // twice in the expected reports: CopyTemplate copies it to the sink itself, then the writer
    // repeats the one it was handed.
    void WriteTable(const std::string& startTag, const std::string& query, ReportSink& sink) override
    {
        sink.Write("{T" + startTag + "|" + query + "}");
    }
    void WriteLabel(const std::string& startTag, const std::string& query, ReportSink& sink) override
    {
        sink.Write("{L" + startTag + "|" + query + "}");
    }
};

// Runs one template from memory to a string, so the cases need no files.
std::string Processed(const std::string& templateBytes)
{
    TemplateSource source(templateBytes);
    StringReportSink sink;
    RecordingBlocks blocks;
    CopyTemplate(source, sink, blocks);
    return sink.TakeText();
}

// One template and the whole report expected from it, compared byte for byte.
struct CopyCase
{
    const char* name;
    std::string templateBytes;
    std::string report;
};

TEST(TemplateProcessor, CopiesTheTemplateAndHandsEachBlockItsStatement)
{
    // The s suffix on the second case keeps the bytes after its \0, where a plain literal would
    // end. A start tag is recognised by "<Q" and the ten bytes after it, twelve in all, which is
    // why QUERY_TABLES counts as a table. In "<b<QUERY_LABEL>" the pair "<b" is examined and the
    // next byte passed over; that byte is the "<" of the block, so no block is found. In
    // "<br><QUERY_LABEL>" the byte passed over is "r", and the block is found.
    const CopyCase cases[] = {
        {"empty template", "", ""},
        {"no blocks: every byte, CR LF and Windows-1251 included", "<html>\r\n<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>\r\n\0\xff<"s,
         "<html>\r\n<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>\r\n\0\xff<"s},
        {"names that only look like blocks", "<Quote><QUERY_LABLE>x</QUERY_LABLE><query_table>select 1</query_table>",
         "<Quote><QUERY_LABLE>x</QUERY_LABLE><query_table>select 1</query_table>"},
        {"a table block: tag kept, statement replaced, line breaks dropped without a blank",
         "<p>\n<QUERY_TABLE a='b c'>\r\nselect name\r\nfrom stock\n</QUERY_TABLE>\n</p>\n",
         "<p>\n<QUERY_TABLE a='b c'>{T<QUERY_TABLE a='b c'>|select namefrom stock}</QUERY_TABLE>\n</p>\n"},
        {"a start tag over several lines keeps its line breaks", "<QUERY_TABLE\nNameFields=x\n>q</QUERY_TABLE>",
         "<QUERY_TABLE\nNameFields=x\n>{T<QUERY_TABLE\nNameFields=x\n>|q}</QUERY_TABLE>"},
        {"a label block's tag is copied and handed over", "Stock: <QUERY_LABEL class=x>\nselect 1\n</QUERY_LABEL>\n",
         "Stock: <QUERY_LABEL class=x>{L<QUERY_LABEL class=x>|select 1}</QUERY_LABEL>\n"},
        {"a label's start tag over several lines keeps its line breaks", "<QUERY_LABEL\nTextValues=1\n>q</QUERY_LABEL>",
         "<QUERY_LABEL\nTextValues=1\n>{L<QUERY_LABEL\nTextValues=1\n>|q}</QUERY_LABEL>"},
        {"only the twelve bytes are compared, for a label too", "<QUERY_LABELS>q</QUERY_LABELS>",
         "<QUERY_LABELS>{L<QUERY_LABELS>|q}</QUERY_LABELS>"},
        {"only the twelve bytes are compared", "<QUERY_TABLES>q</QUERY_TABLES>", "<QUERY_TABLES>{T<QUERY_TABLES>|q}</QUERY_TABLES>"},
        {"\"<\" inside a statement keeps the byte after it", "<QUERY_LABEL>where a<b and c <= d and e<\nf</QUERY_LABEL>",
         "<QUERY_LABEL>{L<QUERY_LABEL>|where a<b and c <= d and e<f}</QUERY_LABEL>"},
        {"any \"</\" ends the statement", "<QUERY_TABLE>q</QUERY_LABEL>", "<QUERY_TABLE>{T<QUERY_TABLE>|q}</QUERY_LABEL>"},
        {"blocks do not nest", "<QUERY_TABLE>select '<QUERY_LABEL>x'</QUERY_TABLE>",
         "<QUERY_TABLE>{T<QUERY_TABLE>|select '<QUERY_LABEL>x'}</QUERY_TABLE>"},
        {"the byte after an examined pair is not examined", "<b<QUERY_LABEL>q</QUERY_LABEL>", "<b<QUERY_LABEL>q</QUERY_LABEL>"},
        {"a block right after a whole tag", "<br><QUERY_LABEL>q</QUERY_LABEL>", "<br><QUERY_LABEL>{L<QUERY_LABEL>|q}</QUERY_LABEL>"},
        {"the byte after a block's \"</\" is not examined", "<QUERY_LABEL>a</<QUERY_LABEL>b</x>",
         "<QUERY_LABEL>{L<QUERY_LABEL>|a}</<QUERY_LABEL>b</x>"},
        {"the byte after the ten name bytes is not examined", "<QUERY_TABLE<QUERY_LABEL>q</x>",
         "<QUERY_TABLE<QUERY_LABEL>{T<QUERY_TABLE<QUERY_LABEL>|q}</x>"},
        {"two blocks one after the other", "<QUERY_LABEL>a</QUERY_LABEL><QUERY_TABLE>b</QUERY_TABLE>!",
         "<QUERY_LABEL>{L<QUERY_LABEL>|a}</QUERY_LABEL><QUERY_TABLE>{T<QUERY_TABLE>|b}</QUERY_TABLE>!"},
        {"blocks inside comments and attribute values", "<!-- <QUERY_LABEL>a</QUERY_LABEL> --><a title=\"<QUERY_LABEL>b</x>\">",
         "<!-- <QUERY_LABEL>{L<QUERY_LABEL>|a}</QUERY_LABEL> --><a title=\"<QUERY_LABEL>{L<QUERY_LABEL>|b}</x>\">"},
        {"ends right after \"<\"", "text<", "text<"},
        {"ends within the ten name bytes", "<QUERY_TAB", "<QUERY_TAB"},
        {"ends inside a start tag: no block runs", "<QUERY_TABLE NameFields='a", "<QUERY_TABLE NameFields='a"},
        {"ends inside a statement: the block runs with what was read", "<QUERY_LABEL>select 1\nfrom t <",
         "<QUERY_LABEL>{L<QUERY_LABEL>|select 1from t <}"},
        {"ends right after the \"</\" of a block", "<QUERY_TABLE>q</", "<QUERY_TABLE>{T<QUERY_TABLE>|q}</"},
        {"an empty statement", "<QUERY_LABEL></QUERY_LABEL>", "<QUERY_LABEL>{L<QUERY_LABEL>|}</QUERY_LABEL>"},
    };
    for (const CopyCase& row : cases)
    {
        // All rows share one assertion, so the name is what tells which row failed.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Processed(row.templateBytes), row.report);
    }
}

// The file source reads in blocks; a block or a "<" pair split between two reads is still found.
TEST(TemplateProcessor, FindsBlocksAcrossTheReadsOfALargeTemplate)
{
    TempWorkingFolder folder;
    // The offsets below count back from this size, so the block is split between two reads only
    // while the source reads this many bytes at a time.
    constexpr std::size_t kRead = 256 * 1024;
    // The number of bytes of the block that fall before the boundary: 1 leaves only "<", 6 leaves
    // "<QUERY", 14 the start tag and the statement, and 20 ends within the closing tag, after
    // "</QUER".
    for (std::size_t splitAt : {std::size_t{1}, std::size_t{6}, std::size_t{14}, std::size_t{20}})
    {
        SCOPED_TRACE(splitAt);
        const std::string block = "<QUERY_LABEL>q</QUERY_LABEL>";
        // The long tail makes a third read necessary: with 20 the file has 262124 + 28 + 262144 +
        // 2 = 524298 bytes, 10 more than two reads hold. The line break at the very end shows that
        // the last bytes arrive too.
        const std::string bytes = std::string(kRead - splitAt, 'x') + block + std::string(kRead, 'y') + "\r\n";
        WriteFileBytes("big.html", bytes);
        TemplateSource source(open("big.html", O_RDONLY));
        StringReportSink sink;
        RecordingBlocks blocks;
        CopyTemplate(source, sink, blocks);
        EXPECT_FALSE(source.Failed());
        EXPECT_EQ(sink.Text(), std::string(kRead - splitAt, 'x') + "<QUERY_LABEL>{L<QUERY_LABEL>|q}</QUERY_LABEL>" +
                                   std::string(kRead, 'y') + "\r\n");
    }
}

TEST(TemplateProcessor, FileSinkWritesEveryByteInOrder)
{
    TempWorkingFolder folder;
    // O_EXCL makes the open fail if the file already exists, so the bytes compared at the end can
    // only come from this run.
    const int fd = open("report.html", O_WRONLY | O_CREAT | O_EXCL, 0666);
    // An assertion that ends the test, so that the sink is never given an invalid descriptor.
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        // Lives in its own scope, so it is finished and destroyed before the file is read back.
        FileReportSink sink(fd);
        for (int i = 0; i < 300000; ++i)
        {
            // The pattern repeats every 251 bytes, which divides no power of two, so a buffer of
            // such a size lost or written twice would shift the bytes after it and show up in the
            // comparison.
            sink.PutC(static_cast<char>(i % 251));
            expected.push_back(static_cast<char>(i % 251));
            // Mixes whole strings with single bytes to check that both ways of writing keep one
            // order. It happens 300 times, first right after byte 0, for 301200 bytes in all.
            if (i % 1000 == 0)
            {
                sink.Write("<tr>");
                expected += "<tr>";
            }
        }
        EXPECT_TRUE(sink.Finish());
    }
    EXPECT_EQ(ReadFileBytes("report.html"), expected);
}

struct AttributeCase
{
    const char* name;
    std::string startTag;
    // Includes the "=", which is why a blank before the "=" in the tag makes the attribute absent.
    std::string attribute;
    std::string value;
};

TEST(TagAttributes, ReadsAttributesOfTheStartTag)
{
    // An unquoted value ends at a blank or at the closing ">", but not at a tab or line break. A
    // quote without its partner is an ordinary byte of such a value: 'a b> gives 'a, quote
    // included. An absent attribute and an empty one both read as an empty string.
    const AttributeCase cases[] = {
        {"quoted", "<QUERY_TABLE TableStatement='border=1'>", "TableStatement=", "border=1"},
        {"quoted with blanks and bars", "<QUERY_TABLE NameFields='Item name|Qty' x=1>", "NameFields=", "Item name|Qty"},
        {"unquoted before the closing >", "<QUERY_TABLE TableStatement=border=1>", "TableStatement=", "border=1"},
        {"unquoted before a blank", "<QUERY_TABLE TableStatement=border=1 ParamFields=a>", "TableStatement=", "border=1"},
        {"an unquoted value runs on over tabs and line breaks", "<QUERY_TABLE ParamFields=a\tb\nc>", "ParamFields=", "a\tb\nc"},
        {"empty quotes", "<QUERY_TABLE NameFields=''>", "NameFields=", ""},
        {"nothing before the closing >", "<QUERY_TABLE NameFields=>", "NameFields=", ""},
        {"an unclosed quote is an unquoted value", "<QUERY_TABLE ParamFields='align=right>", "ParamFields=", "'align=right"},
        {"an unclosed quote up to a blank", "<QUERY_TABLE ParamFields='a b>", "ParamFields=", "'a"},
        {"absent", "<QUERY_TABLE>", "NameFields=", ""},
        {"case-sensitive name", "<QUERY_TABLE tablestatement='x'>", "TableStatement=", ""},
        {"a blank before = is another name", "<QUERY_TABLE TableStatement ='x'>", "TableStatement=", ""},
        {"the first occurrence counts", "<QUERY_TABLE A=1 A=2>", "A=", "1"},
        {"Windows-1251 value", "<QUERY_TABLE NameFields='\xca\xee\xe4|\xd6\xe5\xed\xe0'>", "NameFields=",
         "\xca\xee\xe4|\xd6\xe5\xed\xe0"},
        {"a tag cut off by the end of the template", "<QUERY_TABLE NameFields=", "NameFields=", ""},
    };
    for (const AttributeCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetTagAttribute(row.startTag, row.attribute), row.value);
    }
}

TEST(TagAttributes, SplitsListsKeepingEmptyItems)
{
    // The count of items is the count of bars plus one: "a||b" has two bars and three items, and
    // an empty text still gives one empty item.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a", {"a"}},
        {"a||b", {"a", "", "b"}},
        {"a|", {"a", ""}},
        {"|align=right", {"", "align=right"}},
        {"|", {"", ""}},
        {"", {""}},
    };
    for (const auto& [text, items] : cases)
    {
        SCOPED_TRACE(text);
        // New for each row, because SplitList adds to what the list already holds.
        std::vector<std::string> list;
        EXPECT_EQ(SplitList(text, '|', list), items);
    }
    // Shows the appending itself: the earlier item stays in front of the new ones.
    std::vector<std::string> list{"kept"};
    SplitList("x|y", '|', list);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "x", "y"}));
}

TEST(TableBlock, ProgressIsDueOncePerInterval)
{
    using namespace std::chrono_literals;
    // Times are passed in rather than read from the clock, so the test needs no waiting and gives
    // the same result on a slow machine.
    const ProgressPacer::Clock::time_point start{};
    ProgressPacer pacer(100ms, start);
    EXPECT_FALSE(pacer.Due(start + 99ms));
    // The refused call at 99 ms did not restart the interval, so it is due at exactly 100 ms.
    EXPECT_TRUE(pacer.Due(start + 100ms));
    EXPECT_FALSE(pacer.Due(start + 150ms));
    EXPECT_TRUE(pacer.Due(start + 350ms));
    // The interval runs from the last call that was due, at 350 ms, so 449 ms is one short.
    // Counted in fixed steps from the start, 400 ms would have made it due.
    EXPECT_FALSE(pacer.Due(start + 449ms));
}

}  // namespace
