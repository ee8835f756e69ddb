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

std::string Utf8Param(const wxHtmlTag& tag, const wchar_t* name)
{
    wxString value;
    if (!tag.GetParamAsString(name, &value))
        return {};
    return value.utf8_string();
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

TagStyleElement::TagStyleElement(const wxHtmlTag& tag, TagStyleElement* parent, std::size_t& rootsSeen,
                                 std::size_t& rootCount)
    : m_tag(tag), m_parent(parent), m_name(tag.GetName().utf8_string()), m_id(Utf8Param(tag, L"ID")),
      m_class(Utf8Param(tag, L"CLASS")), m_style(Utf8Param(tag, L"STYLE"))
{
    std::size_t& seen = parent ? parent->m_childrenSeen : rootsSeen;
    std::size_t& count = parent ? parent->m_childCount : rootCount;
    if (seen == 0)
        count = CountSiblingsFrom(parent && tag.GetParent() ? tag.GetParent()->GetChildren() : &tag);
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
template struct PrivateParams<wxArrayString wxHtmlTag::*, &wxHtmlTag::m_ParamNames, TagParamNames>;
template struct PrivateParams<wxArrayString wxHtmlTag::*, &wxHtmlTag::m_ParamValues, TagParamValues>;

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
