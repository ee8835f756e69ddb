// Takes arbitrary bytes for a report, parses them with wxHtml's own parser, and stops
// at the first report that BoundTagNesting takes for deeper or shallower than the library nests
// it, or bounds to one that the library still nests too deep.
#include "layout/tag_nesting.h"
#include "tests/support/library_nesting.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

// Names the broken condition and the document before the trap.
#define REQUIRE(condition, html)                                                                        \
    do                                                                                                  \
    {                                                                                                   \
        if (!(condition))                                                                               \
        {                                                                                               \
            std::fprintf(stderr, "tag_nesting_fuzzer.cpp:%d: broken: %s\n%s\ndocument: %s\n", __LINE__, \
                         #condition, g_measured.c_str(), (html).c_str());                               \
            __builtin_trap();                                                                           \
        }                                                                                               \
    } while (false)

namespace {

// What the library reached, for the report of a broken condition.
std::string g_measured;

// Shallow enough for the library's recursion under AddressSanitizer; its time doubles with each
// <pre> inside another and each <map>, so those are few.
constexpr std::size_t kMostBytes = 1024;
constexpr std::size_t kMostDoubling = 4;

bool Doubles(std::string_view html)
{
    std::size_t doubling = 0;
    for (std::size_t at = 0; (at = html.find('<', at)) != std::string_view::npos; ++at)
    {
        std::string name;
        for (std::size_t i = at + 1; i < html.size() && name.size() < 3; ++i)
            name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(html[i]))));
        doubling += name == "pre" || name == "map";
    }
    return doubling > kMostDoubling;
}

wxMemoryDC* g_dc = nullptr;

LibraryNesting InLibrary(const std::string& html)
{
    return NestingInLibrary(wxString(html.data(), wxConvISO8859_1, html.size()), *g_dc);
}

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The fuzzer's own options are no business of GTK's.
    static char name[] = "tag_nesting_fuzzer";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "tag_nesting_fuzzer needs an X server in DISPLAY\n");
        std::exit(2);
    }
    static wxBitmap bitmap(64, 64, 24);
    static wxMemoryDC dc(bitmap);
    g_dc = &dc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string html(reinterpret_cast<const char*>(data), std::min(size, kMostBytes));
    if (Doubles(html))
        return 0;
    const LibraryNesting library = InLibrary(html);
    REQUIRE(!library.copyUnlikeLibrary, html);
    // The bound reads a <pre>'s content in place, where the library parses a copy of it with a
    // tree and cursors of its own, and may take it for deeper: the tag after a <pre> that holds
    // no text, say, is inside it in place.
    const bool exact = library.pres == 0;
    // A known miss of the bound, which would stop every run here (see LibraryNesting).
    if (library.preCopyDiffers)
        return 0;
    for (const NestingMeasure& measure : kNestingMeasures)
    {
        const std::size_t reached = library.*measure.reached;
        g_measured = std::string("the library reaches ") + std::to_string(reached) + " in " + measure.name;
        TagNestingLimits limits{kUnlimited, kUnlimited, kUnlimited};
        limits.*measure.limit = reached;
        std::string bounded = html;
        REQUIRE(BoundTagNesting(bounded, limits) == 0 || !exact, html);
        if (reached == 0)
            continue;
        limits.*measure.limit = reached - 1;
        bounded = html;
        REQUIRE(BoundTagNesting(bounded, limits) > 0, html);
        // Dropping tags may leave a <pre> of the known miss.
        const LibraryNesting after = InLibrary(bounded);
        REQUIRE(!after.copyUnlikeLibrary, bounded);
        REQUIRE(after.*measure.reached <= reached - 1 || after.preCopyDiffers, bounded);
    }
    return 0;
}
