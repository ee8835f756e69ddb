#include "report/value_text.h"

#include "report/report_sink.h"

void WriteValue(ReportSink& sink, std::string_view value, ValueText form)
{
    if (form == ValueText::Markup)
    {
        sink.Write(value);
        return;
    }
    std::size_t plain = 0;
    for (std::size_t at = 0; at < value.size(); ++at)
    {
        const char* reference = nullptr;
        switch (value[at])
        {
        case '&': reference = "&amp;"; break;
        case '<': reference = "&lt;"; break;
        case '>': reference = "&gt;"; break;
        case '"': reference = "&quot;"; break;
        default: continue;
        }
        sink.Write(value.substr(plain, at - plain));
        sink.Write(reference);
        plain = at + 1;
    }
    sink.Write(value.substr(plain));
}
