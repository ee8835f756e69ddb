#include "layout/page_styles.h"

#include <algorithm>
#include <cwchar>

#include <wx/html/htmltag.h>

namespace {

wchar_t AsciiLower(wxUniChar c)
{
    const wchar_t wide = wchar_t(c.GetValue());
    return wide >= L'A' && wide <= L'Z' ? wchar_t(wide - L'A' + L'a') : wide;
}

// Where a case-blind search for the ASCII word needle in text starts, or npos.
std::size_t FindNoCase(const wxString& text, const wchar_t* needle, std::size_t from)
{
    const std::size_t length = std::wcslen(needle);
    for (std::size_t at = from; at + length <= text.length(); ++at)
    {
        std::size_t i = 0;
        while (i < length && AsciiLower(text[at + i]) == needle[i])
            ++i;
        if (i == length)
            return at;
    }
    return wxString::npos;
}

bool IsBlank(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The value of the attribute name as the tag's source writes it, or empty. wxHtml hands out an
// unquoted value followed by a blank in upper case (wxHtmlTag's constructor does, "for backward
// compatibility"), which would lose the case of class="t" written as class=t border=1.
wxString SourceParam(const wxString& source, const wxHtmlTag& tag, const wchar_t* name)
{
    const std::size_t end = std::size_t(tag.GetBeginIter() - source.begin());
    if (end == 0 || end > source.length())
        return {};
    const std::size_t open = source.rfind('<', end - 1);
    if (open == wxString::npos)
        return {};
    const std::size_t nameLength = std::wcslen(name);
    std::size_t at = open + 1;
    while (at < end && !IsBlank(source[at]) && source[at] != '>')
        ++at;
    while (at < end)
    {
        while (at < end && IsBlank(source[at]))
            ++at;
        const std::size_t nameStart = at;
        while (at < end && !IsBlank(source[at]) && source[at] != '=' && source[at] != '>')
            ++at;
        std::size_t i = 0;
        const bool wanted = at - nameStart == nameLength &&
                            [&] {
                                while (i < nameLength && AsciiLower(source[nameStart + i]) == AsciiLower(name[i]))
                                    ++i;
                                return i == nameLength;
                            }();
        while (at < end && IsBlank(source[at]))
            ++at;
        if (at >= end || source[at] != '=')
        {
            if (at == nameStart)
                ++at;
            continue;
        }
        ++at;
        while (at < end && IsBlank(source[at]))
            ++at;
        std::size_t valueStart = at, valueEnd;
        if (at < end && (source[at] == '"' || source[at] == '\''))
        {
            const wxUniChar quote = source[at];
            valueStart = ++at;
            while (at < end && source[at] != quote)
                ++at;
            valueEnd = at++;
        }
        else
        {
            while (at < end && !IsBlank(source[at]) && source[at] != '>')
                ++at;
            valueEnd = at;
        }
        if (wanted)
            return source.substr(valueStart, valueEnd - valueStart);
    }
    return {};
}

std::string Utf8Param(const wxString& source, const wxHtmlTag& tag, const wchar_t* name)
{
    wxString value;
    if (!tag.GetParamAsString(name, &value))
        return {};
    if (value.IsAscii() && value.Upper() == value)
    {
        const wxString written = SourceParam(source, tag, name);
        if (written.IsSameAs(value, false))
            return written.utf8_string();
    }
    return value.utf8_string();
}

bool IsRowGroup(const wxString& name)
{
    return name == L"TABLE" || name == L"TBODY" || name == L"THEAD" || name == L"TFOOT";
}

bool IsLooseCell(const wxHtmlTag& tag)
{
    return tag.GetName() == L"TD" || tag.GetName() == L"TH";
}

// The rows among the children of a table from tag on, each run of cells outside a row one.
std::size_t CountRows(const wxHtmlTag* tag)
{
    std::size_t count = 0;
    for (bool inRun = false; tag; tag = tag->GetNextSibling())
    {
        const bool loose = IsLooseCell(*tag);
        count += loose && inRun ? 0 : 1;
        inRun = loose;
    }
    return count;
}

// The cells of the run outside a row that first starts.
std::size_t CountLooseRow(const wxHtmlTag* first)
{
    std::size_t count = 0;
    for (; first && IsLooseCell(*first); first = first->GetNextSibling())
        ++count;
    return count;
}

std::size_t CountSiblingsFrom(const wxHtmlTag* tag)
{
    std::size_t count = 0;
    for (; tag; tag = tag->GetNextSibling())
        ++count;
    return count;
}

}  // namespace

std::vector<std::string> GatherStyleSheets(const wxString& html)
{
    std::vector<std::string> sheets;
    std::size_t at = 0;
    while ((at = FindNoCase(html, L"<style", at)) != wxString::npos)
    {
        at += 6;
        if (at < html.length() && html[at] != '>' && html[at] != ' ' && html[at] != '\t' && html[at] != '\n' && html[at] != '\r')
            continue;
        const std::size_t open = html.find('>', at);
        if (open == wxString::npos)
            break;
        const std::size_t close = FindNoCase(html, L"</style", open + 1);
        sheets.push_back(html.substr(open + 1, close == wxString::npos ? wxString::npos : close - open - 1).utf8_string());
        if (close == wxString::npos)
            break;
        at = close + 7;
    }
    return sheets;
}

bool MayHoldStyles(const wxString& html)
{
    return FindNoCase(html, L"style", 0) != wxString::npos;
}

TagStyleElement::TagStyleElement(const wxString& source, const wxHtmlTag& tag, TagStyleElement* parent,
                                 std::size_t& rootsSeen, std::size_t& rootCount)
    : m_tag(tag), m_parent(parent), m_name(tag.GetName().utf8_string()), m_id(Utf8Param(source, tag, L"ID")),
      m_class(Utf8Param(source, tag, L"CLASS")), m_style(Utf8Param(source, tag, L"STYLE"))
{
    std::size_t& seen = parent ? parent->m_childrenSeen : rootsSeen;
    std::size_t& count = parent ? parent->m_childCount : rootCount;
    const wxHtmlTag* const first = parent && tag.GetParent() ? tag.GetParent()->GetChildren() : &tag;
    const bool grid = parent && IsRowGroup(parent->m_tag.GetName());
    if (seen == 0)
        count = grid ? CountRows(first) : CountSiblingsFrom(first);
    if (grid && IsLooseCell(tag))
    {
        // Cells written straight into a table, as a block writes its captions, make a row of
        // their own, as a browser reads them: the row is one child of the table, and the cells
        // are the children of that row.
        if (!parent->m_inLooseRow)
        {
            parent->m_inLooseRow = true;
            parent->m_looseSeen = 0;
            parent->m_looseCount = CountLooseRow(&tag);
            ++seen;
        }
        m_index = parent->m_looseSeen++;
        m_count = std::max(parent->m_looseCount, parent->m_looseSeen);
        return;
    }
    if (parent)
        parent->m_inLooseRow = false;
    m_index = seen++;
    m_count = std::max(count, seen);
}

namespace {

// wxHtmlTag keeps its attributes private and has no setter; they are reached through an explicit
// instantiation, where access is not checked, as the body's parser reaches the tag links.
template <typename Member, Member member, typename Tag>
struct PrivateParams
{
    friend Member Reach(Tag) { return member; }
};
struct TagParamNames
{
    friend wxArrayString wxHtmlTag::*Reach(TagParamNames);
};
struct TagParamValues
{
    friend wxArrayString wxHtmlTag::*Reach(TagParamValues);
};
struct TagName
{
    friend wxString wxHtmlTag::*Reach(TagName);
};
template struct PrivateParams<wxArrayString wxHtmlTag::*, &wxHtmlTag::m_ParamNames, TagParamNames>;
template struct PrivateParams<wxArrayString wxHtmlTag::*, &wxHtmlTag::m_ParamValues, TagParamValues>;
template struct PrivateParams<wxString wxHtmlTag::*, &wxHtmlTag::m_Name, TagName>;

}  // namespace

void SetTagParam(const wxHtmlTag& tag, const wxString& name, const wxString& value)
{
    // The tag belongs to the parser's tree, which is not const.
    auto& writable = const_cast<wxHtmlTag&>(tag);
    wxArrayString& names = writable.*Reach(TagParamNames{});
    wxArrayString& values = writable.*Reach(TagParamValues{});
    const int at = names.Index(name);
    if (at == wxNOT_FOUND)
    {
        names.Add(name);
        values.Add(value);
    }
    else
        values[at] = value;
}

void SetTagName(const wxHtmlTag& tag, const wxString& name)
{
    const_cast<wxHtmlTag&>(tag).*Reach(TagName{}) = name;
}

const char* const kTagsOwnLook = "b, strong, th { font-weight: bold }\n"
                                 "i, em, cite, address { font-style: italic }\n"
                                 "u { text-decoration: underline }\n"
                                 "s, strike, del { text-decoration: line-through }\n"
                                 "tt, code, kbd, samp { font-family: monospace }\n"
                                 "th { text-align: center }\n";
