#include "print/page_setup.h"

#include <cctype>

namespace {

bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

Paper PaperNamed(std::string_view name)
{
    const struct
    {
        const char* name;
        Paper paper;
    } papers[] = {{"A3", Paper::A3}, {"A4", Paper::A4}, {"A5", Paper::A5},
                  {"B5", Paper::B5}, {"Letter", Paper::Letter}, {"Legal", Paper::Legal}};
    for (const auto& known : papers)
        if (SameNoCase(name, known.name))
            return known.paper;
    return Paper::SystemDefault;
}

}  // namespace

ReportPageSetup PageSetupFromSettings(std::string_view paperSize, std::string_view orientation,
                                std::string_view fitToWidth, std::string_view repeatCaptions)
{
    ReportPageSetup setup;
    setup.paper = PaperNamed(paperSize);
    setup.landscape = SameNoCase(orientation, "Landscape");
    setup.fitToWidth = fitToWidth == "1";
    setup.repeatCaptions = repeatCaptions == "1";
    return setup;
}
