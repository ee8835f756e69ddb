/*
 * Turns a value into report text by two routes: WriteValue sends it to a sink in pieces, while
 * PutValue fills memory the caller has sized. Both ask CharacterReference about each byte of an
 * escaped value, which keeps their results the same.
 */
#include "report/value_text.h"

#include "report/report_sink.h"

#include <cstring>

namespace {

// Empty for a byte that stands for itself.
std::string_view CharacterReference(char byte)
{
    switch (byte)
    {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return {};
    }
}

}  // namespace

void WriteValue(ReportSink& sink, std::string_view value, ValueText form)
{
    if (form == ValueText::Markup)
    {
        sink.Write(value);
        return;
    }
    // Start of the run not yet written: for a<b the sink gets "a", the reference, then "b".
    std::size_t plain = 0;
    for (std::size_t at = 0; at < value.size(); ++at)
    {
        const std::string_view reference = CharacterReference(value[at]);
        if (reference.empty())
            continue;
        sink.Write(value.substr(plain, at - plain));
        sink.Write(reference);
        plain = at + 1;
    }
    sink.Write(value.substr(plain));
}

char* PutValue(char* out, std::string_view value, ValueText form)
{
    if (form == ValueText::Markup)
    {
        // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
        if (!value.empty())
            std::memcpy(out, value.data(), value.size());
        return out + value.size();
    }
    for (const char byte : value)
    {
        const std::string_view reference = CharacterReference(byte);
        if (reference.empty())
            *out++ = byte;
        else
        {
            std::memcpy(out, reference.data(), reference.size());
            out += reference.size();
        }
    }
    return out;
}
