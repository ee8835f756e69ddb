/*
 * Each function here runs one of poppler's command-line tools through CommandOutput and parses
 * what it prints. Paths pass through Quoted before they reach the shell, and the tools' error
 * output goes to /dev/null. Output that does not parse gives an empty list, an empty string or -1.
 */
#include "tests/support/pdf_text.h"

#include "tests/support/child_process.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

// Inside single quotes the shell takes every character as it is except the quote itself, so a
// quote closes the string, adds an escaped one and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::vector<std::string> PdfPageTexts(const std::string& path)
{
    // pdftotext ends every page with a form feed.
    const std::string text = CommandOutput("pdftotext -q -layout " + Quoted(path) + " - 2>/dev/null");
    std::vector<std::string> pages;
    std::size_t start = 0;
    // Text after the last form feed is dropped: "a\fb\f" gives two pages, and a blank page still
    // counts as one.
    for (std::size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
        pages.push_back(text.substr(start, end - start));
    return pages;
}

std::string PdfInfoField(const std::string& path, const std::string& field)
{
    const std::string info = CommandOutput("pdfinfo " + Quoted(path) + " 2>/dev/null");
    const std::string label = field + ":";
    for (std::size_t at = 0; at < info.size();)
    {
        std::size_t end = info.find('\n', at);
        if (end == std::string::npos)
            end = info.size();
        const std::string line = info.substr(at, end - at);
        // The colon belongs to the label, so "Page" does not match the line "Pages: 3".
        if (line.compare(0, label.size(), label) == 0)
        {
            const std::size_t value = line.find_first_not_of(' ', label.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        at = end + 1;
    }
    return {};
}

double PdfPageShareDarkerThan(const std::string& path, int page, int level)
{
    const std::string number = std::to_string(page);
    const std::string image =
        CommandOutput("pdftoppm -q -gray -r 20 -f " + number + " -l " + number + " " + Quoted(path) + " 2>/dev/null");
    // A binary PGM: "P5", width, height and the largest value, then one byte a pixel.
    std::istringstream header(image);
    std::string magic;
    std::size_t width = 0, height = 0;
    int largest = 0;
    header >> magic >> width >> height >> largest;
    // Empty or cut-off output leaves these at their initial values and ends here.
    if (magic != "P5" || largest != 255 || width == 0 || height == 0)
        return -1;
    const std::size_t pixels = width * height;
    // Exactly one whitespace byte separates the header from the pixels; skipping more could
    // swallow pixels that look like whitespace.
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    if (image.size() < start + pixels)
        return -1;
    std::size_t darker = 0;
    // Without the cast, a signed char would make bytes from 128 up negative and count them as
    // dark.
    for (std::size_t i = 0; i < pixels; ++i)
        darker += static_cast<unsigned char>(image[start + i]) < level;
    return static_cast<double>(darker) / static_cast<double>(pixels);
}

std::vector<std::string> PdfImageSizes(const std::string& path)
{
    // Two heading lines, then "page num type width height color ..." a picture.
    std::istringstream list(CommandOutput("pdfimages -list " + Quoted(path) + " 2>/dev/null"));
    std::vector<std::string> sizes;
    std::string line;
    for (int skipped = 0; skipped < 2 && std::getline(list, line); ++skipped)
    {
    }
    while (std::getline(list, line))
    {
        std::istringstream fields(line);
        std::string page, number, type, width, height;
        if (fields >> page >> number >> type >> width >> height && type == "image")
            sizes.push_back(width + "x" + height);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}
