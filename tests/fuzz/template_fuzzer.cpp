// Copies arbitrary bytes as a template, with every statement refused, and stops at the first
// report that breaks what the template processor promises about the bytes it copies, or that
// differs from the report of the same bytes read one at a time.
#include "report/report_sink.h"
#include "report/tag_attributes.h"
#include "report/template_processor.h"
#include "report/template_source.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Names the broken condition before the trap, since the stack alone does not say which one.
#define REQUIRE(condition)                                                                      \
    do                                                                                          \
    {                                                                                           \
        if (!(condition))                                                                       \
        {                                                                                       \
            std::fprintf(stderr, "template_fuzzer.cpp:%d: broken: %s\n", __LINE__, #condition); \
            __builtin_trap();                                                                   \
        }                                                                                       \
    } while (false)

namespace {

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsLineBreak(unsigned byte)
{
    return byte == '\n' || byte == '\r';
}

// True when the bytes of part occur in whole in the same order, not necessarily side by side.
bool IsSubsequence(std::string_view part, std::string_view whole)
{
    std::size_t matched = 0;
    for (const char byte : whole)
        if (matched < part.size() && part[matched] == byte)
            ++matched;
    return matched == part.size();
}

using ByteCounts = std::array<std::size_t, 256>;

void AddCounts(std::string_view text, ByteCounts& counts)
{
    for (const char byte : text)
        ++counts[static_cast<unsigned char>(byte)];
}

// Takes an attribute apart the way the table block does and checks the pieces put back together.
void CheckAttribute(const std::string& startTag, const std::string& name)
{
    const std::string value = GetTagAttribute(startTag, name);
    if (startTag.find(name) == std::string::npos)
        REQUIRE(value.empty());
    // The tag's only ">" closes it, and no value reaches that far.
    REQUIRE(value.find('>') == std::string::npos);
    if (value.empty())
        return;

    std::vector<std::string> items{name};
    const std::vector<std::string>& returned = SplitList(value, '|', items);
    REQUIRE(&returned == &items);
    REQUIRE(items.front() == name);
    const auto separators = static_cast<std::size_t>(std::count(value.begin(), value.end(), '|'));
    REQUIRE(items.size() == separators + 2);
    std::string joined;
    for (std::size_t i = 1; i < items.size(); ++i)
    {
        REQUIRE(items[i].find('|') == std::string::npos);
        if (i > 1)
            joined.push_back('|');
        joined += items[i];
    }
    REQUIRE(joined == value);
}

// A block as the processor handed it over.
struct Block
{
    // A table's start tag; for a label, the report from its last "<QUERY_LABEL" on.
    std::string startTag;
    std::string query;
    // The length of the report at the hand-over, which says where the block's rows would stand.
    std::size_t at = 0;
};

bool operator==(const Block& left, const Block& right)
{
    return left.startTag == right.startTag && left.query == right.query && left.at == right.at;
}

// A database that refuses every statement: the blocks read their tags and write nothing.
class RefusingBlocks : public BlockWriter
{
public:
    explicit RefusingBlocks(const StringReportSink& report) : m_report(report) {}

    void WriteTable(const std::string& startTag, const std::string& query, ReportSink& sink) override
    {
        REQUIRE(&sink == &m_report);
        REQUIRE(startTag.compare(0, 12, "<QUERY_TABLE") == 0);
        REQUIRE(startTag.find('>') == startTag.size() - 1);
        REQUIRE(EndsWith(m_report.Text(), startTag));
        for (const char* name : {"TableStatement=", "NameFields=", "ParamFields=", "ParamCaption=", "TextFields="})
            CheckAttribute(startTag, name);
        Take(startTag, query);
    }

    void WriteLabel(const std::string& startTag, const std::string& query, ReportSink& sink) override
    {
        REQUIRE(&sink == &m_report);
        REQUIRE(startTag.compare(0, 12, "<QUERY_LABEL") == 0);
        REQUIRE(startTag.find('>') == startTag.size() - 1);
        REQUIRE(EndsWith(m_report.Text(), startTag));
        CheckAttribute(startTag, "TextValues=");
        Take(startTag, query);
    }

    std::vector<Block> blocks;
    // Every statement handed over, one after the other.
    std::string statements;

private:
    void Take(const std::string& startTag, const std::string& query)
    {
        REQUIRE(query.find_first_of("\r\n") == std::string::npos);
        blocks.push_back(Block{startTag, query, m_report.Text().size()});
        statements += query;
    }

    const StringReportSink& m_report;
};

struct Copy
{
    std::string report;
    std::vector<Block> blocks;
    std::string statements;
};

Copy CopyFrom(TemplateSource& source)
{
    StringReportSink sink;
    RefusingBlocks blocks(sink);
    CopyTemplate(source, sink, blocks);
    REQUIRE(!source.Failed());
    return Copy{sink.TakeText(), std::move(blocks.blocks), std::move(blocks.statements)};
}

Copy CopyBytes(std::string_view bytes)
{
    TemplateSource source(bytes);
    return CopyFrom(source);
}

Copy CopyInPieces(std::string_view bytes, std::size_t pieceSize)
{
    TemplateSource source(bytes, pieceSize);
    return CopyFrom(source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Copy first = CopyBytes(input);
    REQUIRE(first.report.size() <= input.size());

    // The processor copies plain runs straight from the source's buffer and examines the rest byte
    // by byte. A skipped or an extra block keeps every count below, but a source of one byte per
    // buffer, which leaves only the byte-by-byte path, gives another report or other blocks.
    // Pieces of a few bytes end buffers inside pairs and start tags.
    for (const std::size_t pieceSize : {std::size_t{1}, 2 + size % 7})
    {
        const Copy inPieces = CopyInPieces(input, pieceSize);
        REQUIRE(inPieces.report == first.report);
        REQUIRE(inPieces.blocks == first.blocks);
    }

    // Only statements and their line breaks are left out; everything else keeps its order.
    ByteCounts inputCounts{};
    ByteCounts outputCounts{};
    AddCounts(input, inputCounts);
    AddCounts(first.report, outputCounts);
    AddCounts(first.statements, outputCounts);
    for (unsigned byte = 0; byte < 256; ++byte)
    {
        if (IsLineBreak(byte))
            REQUIRE(outputCounts[byte] <= inputCounts[byte]);
        else
            REQUIRE(outputCounts[byte] == inputCounts[byte]);
    }
    REQUIRE(IsSubsequence(first.report, input));
    REQUIRE(IsSubsequence(first.statements, input));

    const std::size_t firstTag = input.find('<');
    if (input.find("<QUERY_") == std::string_view::npos)
    {
        REQUIRE(first.blocks.empty());
        REQUIRE(first.report == input);
    }
    else if (firstTag != std::string_view::npos &&
             (input.compare(firstTag, 12, "<QUERY_TABLE") == 0 || input.compare(firstTag, 12, "<QUERY_LABEL") == 0) &&
             input.find('>', firstTag + 12) != std::string_view::npos)
    {
        // Nothing before the first "<" can hide a block that starts there.
        REQUIRE(!first.blocks.empty());
    }

    // The report keeps every block with its statement left out, so copying it again finds the
    // same blocks in the same places, empty, and changes nothing.
    const Copy second = CopyBytes(first.report);
    REQUIRE(second.blocks.size() == first.blocks.size());
    for (std::size_t i = 0; i < second.blocks.size(); ++i)
    {
        REQUIRE(second.blocks[i].query.empty());
        REQUIRE(second.blocks[i].startTag == first.blocks[i].startTag);
        REQUIRE(second.blocks[i].at == first.blocks[i].at);
    }
    REQUIRE(second.report == first.report);
    return 0;
}
