#include "report/template_processor.h"

#include "report/report_sink.h"
#include "report/template_source.h"

#include <cstring>
#include <string_view>

namespace {

constexpr int kEnd = -1;

struct QueryText
{
    std::string text;
    bool closed = false;  // ended by "</" rather than by the end of the template
};

QueryText CollectQueryText(TemplateSource& source)
{
    QueryText query;
    for (int byte = source.Get(); byte != kEnd; byte = source.Get())
    {
        if (byte == '\n' || byte == '\r')
            continue;
        if (byte == '<')
        {
            const int second = source.Get();
            if (second == '/')
            {
                query.closed = true;
                return query;
            }
            query.text.push_back('<');
            if (second == kEnd)
                break;
            if (second != '\n' && second != '\r')
                query.text.push_back(static_cast<char>(second));
            continue;
        }
        query.text.push_back(static_cast<char>(byte));
    }
    return query;
}

// Copies the rest of a start tag up to and including its ">"; false when the template ends first.
bool CopyStartTag(TemplateSource& source, ReportSink& sink, std::string* tagText)
{
    for (int byte = source.Get(); byte != kEnd; byte = source.Get())
    {
        sink.PutC(static_cast<char>(byte));
        if (tagText)
            tagText->push_back(static_cast<char>(byte));
        if (byte == '>')
            return true;
    }
    return false;
}

enum class BlockKind { None, Table, Label };

// Runs the block whose name has just been copied; false when the template has ended.
bool ProcessBlock(BlockKind kind, TemplateSource& source, ReportSink& sink, BlockWriter& blocks)
{
    std::string startTag = kind == BlockKind::Table ? "<QUERY_TABLE" : "<QUERY_LABEL";
    if (!CopyStartTag(source, sink, &startTag))
        return false;
    const QueryText query = CollectQueryText(source);
    if (kind == BlockKind::Table)
        blocks.WriteTable(startTag, query.text, sink);
    else
        blocks.WriteLabel(startTag, query.text, sink);
    if (!query.closed)
        return false;
    sink.Write("</");
    return true;
}

// The length of the leading part of bytes that the copy passes through unchanged, starting in
// the copy's first step: it stops before the first "<" that is followed by "Q" or that stands too
// close to the end of bytes for its examined pair and the byte after it.
std::size_t PlainPrefix(std::string_view bytes)
{
    std::size_t from = 0;
    for (;;)
    {
        const void* found = std::memchr(bytes.data() + from, '<', bytes.size() - from);
        if (!found)
            return bytes.size();
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
        if (at + 2 >= bytes.size() || bytes[at + 1] == 'Q')
            return at;
        from = at + 3;
    }
}

}  // namespace

void CopyTemplate(TemplateSource& source, ReportSink& sink, BlockWriter& blocks)
{
    for (;;)
    {
        const std::string_view buffered = source.Buffered();
        if (buffered.empty())
            return;
        if (const std::size_t plain = PlainPrefix(buffered))
        {
            sink.Write(buffered.substr(0, plain));
            source.Skip(plain);
            continue;
        }
        sink.PutC(static_cast<char>(source.Get()));  // the "<"

        const int examined = source.Get();
        if (examined == kEnd)
            return;
        sink.PutC(static_cast<char>(examined));
        if (examined == 'Q')
        {
            char name[10];
            for (char& byte : name)
            {
                const int next = source.Get();
                if (next == kEnd)
                    return;
                byte = static_cast<char>(next);
                sink.PutC(byte);
            }
            const std::string_view rest(name, sizeof name);
            const BlockKind kind = rest == "UERY_TABLE"   ? BlockKind::Table
                                   : rest == "UERY_LABEL" ? BlockKind::Label
                                                          : BlockKind::None;
            if (kind != BlockKind::None && !ProcessBlock(kind, source, sink, blocks))
                return;
        }

        // The byte after the examined pair (or after a block) is copied without being examined.
        const int following = source.Get();
        if (following == kEnd)
            return;
        sink.PutC(static_cast<char>(following));
    }
}
