/*
 * Turns the bytes of an HTML report into the wxString that is laid out. Control runs in one
 * direction: BoundReport drops tags nested too deeply while the text is still bytes,
 * DeclaredCharset scans the result for a meta tag, and DecodeInReportCharset picks a decoder by
 * that name. The last step also stands alone, so a caller that already knows the charset can
 * decode a report piece by piece. Nothing is shared between calls; the helpers work on views into
 * the caller's bytes, which must outlive them.
 */
#include "layout/report_document.h"

#include "layout/tag_nesting.h"
#include "settings/log_file.h"
#include "text/screen_text.h"

#include <algorithm>
#include <cctype>

#include <wx/strconv.h>

namespace {

// Just the text is lowered, so prefix must be given in lower case. The caller keeps at within
// text.size(), since the unsigned subtraction would otherwise wrap round.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix)
{
    if (text.size() - at < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i])
            return false;
    return true;
}

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    // The lambda takes unsigned char because tolower is undefined for the negative values a plain
    // char above 0x7F may have.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The attributes of one tag, from just after its name to its ">".
class TagAttributes
{
public:
    TagAttributes(std::string_view html, std::size_t at) : m_html(html), m_at(at) {}

    // The next name and value; false at the end of the tag. The position ends after the ">".
    bool Next(std::string& name, std::string& value)
    {
        // A "/" between attributes is passed over like a blank, so the end of "<meta ... />"
        // yields no attribute.
        while (m_at < m_html.size() && (IsBlank(m_html[m_at]) || m_html[m_at] == '/'))
            ++m_at;
        if (m_at >= m_html.size() || m_html[m_at] == '>')
        {
            // In a tag cut off by the end of the text there is no ">" to step over; the min keeps
            // the position within the text for the caller's next search.
            m_at = std::min(m_at + 1, m_html.size());
            return false;
        }
        const std::size_t nameStart = m_at;
        while (m_at < m_html.size() && !IsBlank(m_html[m_at]) && m_html[m_at] != '=' && m_html[m_at] != '>')
            ++m_at;
        name = Lowered(m_html.substr(nameStart, m_at - nameStart));
        value.clear();
        SkipBlanks();
        // An attribute without "=" is returned with an empty value, and the position already
        // stands at whatever follows it.
        if (m_at >= m_html.size() || m_html[m_at] != '=')
            return true;
        ++m_at;
        SkipBlanks();
        if (m_at < m_html.size() && (m_html[m_at] == '"' || m_html[m_at] == '\''))
        {
            const char quote = m_html[m_at++];
            // With no closing quote find gives npos, and the min makes the value run to the end of
            // the text.
            const std::size_t end = std::min(m_html.find(quote, m_at), m_html.size());
            value = m_html.substr(m_at, end - m_at);
            m_at = std::min(end + 1, m_html.size());
        }
        else
        {
            const std::size_t valueStart = m_at;
            while (m_at < m_html.size() && !IsBlank(m_html[m_at]) && m_html[m_at] != '>')
                ++m_at;
            value = m_html.substr(valueStart, m_at - valueStart);
        }
        return true;
    }

    std::size_t Position() const { return m_at; }

private:
    void SkipBlanks()
    {
        while (m_at < m_html.size() && IsBlank(m_html[m_at]))
            ++m_at;
    }

    std::string_view m_html;
    std::size_t m_at;
};

// The key is sought in a lowered copy of equal length, so its offsets also fit the original, from
// which the name is cut. In "text/html; charset=UTF-8" the key is at 11, start is 19 and end is
// 24, giving "UTF-8".
std::string CharsetOfContentType(std::string_view contentType)
{
    const std::string lowered = Lowered(contentType);
    const std::size_t key = lowered.find("charset=");
    if (key == std::string::npos)
        return {};
    std::size_t start = key + 8;
    if (start < lowered.size() && (lowered[start] == '"' || lowered[start] == '\''))
        ++start;
    std::size_t end = start;
    while (end < lowered.size() && !IsBlank(lowered[end]) && lowered[end] != ';' && lowered[end] != '"' &&
           lowered[end] != '\'')
        ++end;
    return std::string(contentType.substr(start, end - start));
}

// The charset of one <meta> tag, or empty; at is just after "<meta".
std::string CharsetOfMeta(TagAttributes& attributes)
{
    // Attributes may come in any order, so the whole tag is read before deciding; content counts
    // only beside an http-equiv of content-type, and a charset attribute wins over both.
    std::string name, value, charset, content;
    bool contentType = false;
    while (attributes.Next(name, value))
    {
        if (name == "charset")
            charset = value;
        else if (name == "http-equiv")
            contentType = Lowered(value) == "content-type";
        else if (name == "content")
            content = value;
    }
    if (!charset.empty())
        return charset;
    return contentType ? CharsetOfContentType(content) : std::string();
}

bool IsWindows1251(const std::string& charset)
{
    const std::string name = Lowered(charset);
    // An empty name, meaning nothing was declared, takes the same path as Windows-1251.
    return name.empty() || name == "windows-1251" || name == "cp1251" || name == "x-cp1251" ||
           name == "win-1251";
}

bool IsUtf8(const std::string& charset)
{
    const std::string name = Lowered(charset);
    return name == "utf-8" || name == "utf8";
}

// Strict UTF-8, except that a byte that starts no valid sequence becomes U+FFFD.
wxString DecodeUtf8(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size())
    {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        // Length stays 0 for bytes that cannot lead a sequence: 0x80 to 0xC1 and 0xF5 upwards.
        int length = 0;
        char32_t code = 0, least = 0;
        if (lead < 0x80) { length = 1; code = lead; }
        else if (lead >= 0xC2 && lead < 0xE0) { length = 2; code = lead & 0x1F; least = 0x80; }
        else if (lead >= 0xE0 && lead < 0xF0) { length = 3; code = lead & 0x0F; least = 0x800; }
        else if (lead >= 0xF0 && lead < 0xF5) { length = 4; code = lead & 0x07; least = 0x10000; }
        // The length is checked before any following byte is read, so a sequence cut off at the
        // end is invalid rather than read past it.
        bool valid = length > 0 && i + length <= bytes.size();
        for (int k = 1; valid && k < length; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // least rejects overlong forms: E0 80 80 yields 0, below 0x800. Surrogates and codes past
        // 0x10FFFF are refused too. D0 96 passes: 0x10 shifted by 6, plus 0x16, is 0x416.
        valid = valid && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        text.push_back(valid ? static_cast<wchar_t>(code) : L'\xFFFD');
        // After an invalid lead just one byte is skipped, so a good character right behind it
        // survives: D0 41 becomes U+FFFD and then "A".
        i += valid ? length : 1;
    }
    return wxString(text);
}

// The conversion of the whole document fails at the first undefined byte: decode byte by byte.
wxString DecodeEachByte(std::string_view bytes, wxMBConv& conversion)
{
    std::wstring text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
    {
        if (static_cast<unsigned char>(byte) < 0x80)
        {
            text.push_back(static_cast<wchar_t>(byte));
            continue;
        }
        const wxString one(&byte, conversion, 1);
        // A byte that the conversion refuses leaves an empty string, hence the test of the length.
        text.push_back(one.length() == 1 ? static_cast<wchar_t>(one[0].GetValue()) : L'\xFFFD');
    }
    return wxString(text);
}

}  // namespace

std::string DeclaredCharset(std::string_view html)
{
    std::size_t at = 0;
    while ((at = html.find('<', at)) != std::string_view::npos)
    {
        // A meta tag inside a comment must not count. A comment that is never closed hides all
        // that follows, so no charset is found.
        if (html.compare(at, 4, "<!--") == 0)
        {
            const std::size_t end = html.find("-->", at + 4);
            if (end == std::string_view::npos)
                return {};
            at = end + 3;
            continue;
        }
        if (StartsWithNoCase(html, at, "<body"))
            return {};
        // The character after the name is checked so that a longer name beginning with "meta" is
        // not taken for this tag.
        if (StartsWithNoCase(html, at, "<meta") &&
            (at + 5 == html.size() || IsBlank(html[at + 5]) || html[at + 5] == '/' || html[at + 5] == '>'))
        {
            TagAttributes attributes(html, at + 5);
            const std::string charset = CharsetOfMeta(attributes);
            if (!charset.empty())
                return charset;
            // A meta tag that names no charset is skipped whole, so a "<" within its quoted values
            // is not mistaken for a new tag.
            at = attributes.Position();
            continue;
        }
        ++at;
    }
    return {};
}

wxString DecodeReport(std::string_view html)
{
    return DecodeInReportCharset(html, DeclaredCharset(html));
}

wxString DecodeInReportCharset(std::string_view html, const std::string& charset)
{
    if (IsUtf8(charset))
        return DecodeUtf8(html);
    if (!IsWindows1251(charset))
    {
        wxCSConv conversion(charset);
        if (conversion.IsOk())
        {
            const wxString text(html.data(), conversion, html.size());
            // wxString comes out empty when the conversion fails, so an empty result counts as
            // success only for empty input.
            if (!text.empty() || html.empty())
                return text;
            return DecodeEachByte(html, conversion);
        }
    }
    // Reached for Windows-1251, for no declared charset, and for a name wxCSConv does not support.
    return ScreenText(html);
}

namespace {

// where: what the line names, "the report" or "the page header", say.
std::string BoundTags(std::string html, const std::string& where)
{
    // The limits are held here so that the log line quotes the same ones that were applied.
    const TagNestingLimits limits;
    if (const std::size_t dropped = BoundTagNesting(html, limits))
        WriteLogLine("Too deeply nested tags in " + where + ": " + std::to_string(dropped) + " dropped beyond depth " +
                         std::to_string(limits.depth) + " (" + std::to_string(limits.listDepth) + " for lists, " +
                         std::to_string(limits.preDepth) + " for pre)",
                     kErrorLog);
    return html;
}

}  // namespace

std::string BoundReport(std::string html)
{
    return BoundTags(std::move(html), "the report");
}

wxString BoundPageTemplate(const wxString& text, const std::string& where)
{
    // Tags are ASCII, and every byte of a character beyond it is above 0x7F in UTF-8, so the
    // bound finds the same tags in the UTF-8 bytes as in the template's own.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::string html(utf8.data(), utf8.length());
    const std::size_t length = html.size();
    html = BoundTags(std::move(html), where);
    // Bounding only drops tags, so an equal length means nothing changed and the original text is
    // returned without converting it back.
    return html.size() == length ? text : wxString::FromUTF8(html.data(), html.size());
}

wxString PrepareReport(std::string html)
{
    // Bounding works on bytes and so comes before decoding; the charset is then looked for in the
    // bounded bytes.
    return DecodeReport(BoundReport(std::move(html)));
}
