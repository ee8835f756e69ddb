/*
 * Looks a charset label up in a constant table and gives the server's name for it. The label is
 * lowered into a copy and then compared whole with one entry after another, so case does not
 * matter, but a space or quote around the label makes it unknown.
 */
#include "db/server_charset.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

struct CharsetName
{
    // Must be written in lower case: only the label looked up is lowered, so a capital here would
    // never match.
    const char* label;
    const char* server;
};

// Labels as documents write them, each with the server's character set of the same characters.
// The server's latin1 is Windows-1252, the set that HTML also reads "iso-8859-1" and "us-ascii" as.
constexpr CharsetName kCharsets[] = {
    {"utf-8", "utf8mb4"},        {"utf8", "utf8mb4"},          {"unicode-1-1-utf-8", "utf8mb4"},
    {"windows-1251", "cp1251"},  {"cp1251", "cp1251"},         {"x-cp1251", "cp1251"},
    {"win-1251", "cp1251"},      {"koi8-r", "koi8r"},          {"koi8", "koi8r"},
    {"cskoi8r", "koi8r"},        {"koi8-u", "koi8u"},          {"ibm866", "cp866"},
    {"cp866", "cp866"},          {"866", "cp866"},             {"iso-8859-1", "latin1"},
    {"iso8859-1", "latin1"},     {"iso_8859-1", "latin1"},     {"latin1", "latin1"},
    {"l1", "latin1"},            {"windows-1252", "latin1"},   {"cp1252", "latin1"},
    {"us-ascii", "latin1"},      {"ascii", "latin1"},          {"iso-8859-2", "latin2"},
    {"latin2", "latin2"},        {"windows-1250", "cp1250"},   {"cp1250", "cp1250"},
    {"iso-8859-7", "greek"},     {"greek", "greek"},           {"iso-8859-8", "hebrew"},
    {"hebrew", "hebrew"},        {"iso-8859-9", "latin5"},     {"latin5", "latin5"},
    {"windows-1254", "latin5"},  {"iso-8859-13", "latin7"},    {"windows-1256", "cp1256"},
    {"windows-1257", "cp1257"},  {"ibm850", "cp850"},          {"cp850", "cp850"},
    {"macintosh", "macroman"},   {"shift_jis", "sjis"},        {"sjis", "sjis"},
    {"windows-31j", "cp932"},    {"euc-jp", "ujis"},           {"gbk", "gbk"},
    {"gb2312", "gb2312"},        {"big5", "big5"},             {"euc-kr", "euckr"},
    {"tis-620", "tis620"},
};

}  // namespace

std::string ServerCharsetOf(std::string_view label)
{
    std::string lowered(label);
    // std::tolower is defined only for unsigned char values and EOF; a plain char above 0x7F may
    // be negative, hence the parameter's type.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto found = std::find_if(std::begin(kCharsets), std::end(kCharsets),
                                    [&](const CharsetName& name) { return lowered == name.label; });
    // Both branches become a std::string, so the caller owns its copy: "UTF-8" is lowered to
    // "utf-8" and gives "utf8mb4".
    return found == std::end(kCharsets) ? std::string() : found->server;
}
