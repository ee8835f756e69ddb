// Copies arbitrary bytes as a template, with every statement refused, and stops at the first
// report that breaks what the template processor promises about the bytes it copies.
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
        for (const char* name : {"TableStatement=", "NameFields=", "ParamFields=", "ParamCaption="})
            CheckAttribute(startTag, name);
        Take(query);
    }

    void WriteLabel(const std::string& query, ReportSink& sink) override
    {
        REQUIRE(&sink == &m_report);
        const std::string& text = m_report.Text();
        const std::size_t tag = text.rfind("<QUERY_LABEL");
        REQUIRE(tag != std::string::npos && text.find('>', tag) == text.size() - 1);
        Take(query);
    }

    // Every statement handed over, one after the other.
    std::string statements;
    std::size_t blocks = 0;

private:
    void Take(const std::string& query)
    {
        REQUIRE(query.find_first_of("\r\n") == std::string::npos);
        statements += query;
        ++blocks;
    }

    const StringReportSink& m_report;
};

struct Copy
{
    std::string report;
    std::string statements;
    std::size_t blocks = 0;
};

Copy CopyBytes(std::string_view bytes)
{
    TemplateSource source(bytes);
    StringReportSink sink;
    RefusingBlocks blocks(sink);
    CopyTemplate(source, sink, blocks);
    REQUIRE(!source.Failed());
    return Copy{sink.TakeText(), std::move(blocks.statements), blocks.blocks};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Copy first = CopyBytes(input);
    REQUIRE(first.report.size() <= input.size());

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
        REQUIRE(first.blocks == 0);
        REQUIRE(first.report == input);
    }
    else if (firstTag != std::string_view::npos &&
             (input.compare(firstTag, 12, "<QUERY_TABLE") == 0 || input.compare(firstTag, 12, "<QUERY_LABEL") == 0) &&
             input.find('>', firstTag + 12) != std::string_view::npos)
    {
        // Nothing before the first "<" can hide a block that starts there.
        REQUIRE(first.blocks >= 1);
    }

    // The report keeps every block with its statement left out, so copying it again finds the
    // same blocks, empty, and changes nothing.
    const Copy second = CopyBytes(first.report);
    REQUIRE(second.blocks == first.blocks);
    REQUIRE(second.statements.empty());
    REQUIRE(second.report == first.report);
    return 0;
}
