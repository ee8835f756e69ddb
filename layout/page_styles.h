// The report's style sheets as the pages' parsers read them: the text of its <style> elements,
// and each tag the parser reaches seen by the cascade as an element.
#pragma once

#include "style/selectors.h"

#include <cstddef>
#include <string>
#include <vector>

class wxHtmlTag;
class wxString;
struct ComputedStyle;

// The text of every <style> element of html, in document order, in UTF-8 as the parser's
// attribute values are given to the cascade.
std::vector<std::string> GatherStyleSheets(const wxString& html);

// Whether html may hold a <style> element or a style attribute: without either the cascade
// gives every element an empty style, and the parser is left as it was.
bool MayHoldStyles(const wxString& html);

// A tag of wxHtml's tree while its handler runs. The place among its parent's children is
// counted as the parser reaches them; their number is counted once, at the first of them, as the
// body's parser deletes a table's rows behind it.
class TagStyleElement : public StyleElement
{
public:
    // source: the text the parser reads, which tag points into.
    TagStyleElement(const wxString& source, const wxHtmlTag& tag, TagStyleElement* parent, std::size_t& rootsSeen,
                    std::size_t& rootCount);

    std::string_view Name() const override { return m_name; }
    std::string_view Id() const override { return m_id; }
    std::string_view ClassAttribute() const override { return m_class; }
    std::string_view StyleAttribute() const override { return m_style; }
    const StyleElement* Parent() const override { return m_parent; }
    std::size_t SiblingIndex() const override { return m_index; }
    std::size_t SiblingCount() const override { return m_count; }

    const wxHtmlTag& Tag() const { return m_tag; }
    const ComputedStyle* computed = nullptr;

private:
    const wxHtmlTag& m_tag;
    const TagStyleElement* m_parent;
    std::string m_name, m_id, m_class, m_style;
    std::size_t m_index = 0, m_count = 1;
    std::size_t m_childrenSeen = 0;
    std::size_t m_childCount = 0;  // counted at the first child
    bool m_inLooseRow = false;     // its last child is a cell outside a row
    std::size_t m_looseSeen = 0, m_looseCount = 0;
};

// Gives the tag (of the parser's own tree) the attribute name (upper-case) with value, in place
// of the one it had: how a style reaches the handlers that read only attributes.
void SetTagParam(const wxHtmlTag& tag, const wxString& name, const wxString& value);

// Gives the tag of the parser's own tree another name (upper-case): how a <th> whose rules take
// away its bold is laid out by the handler as a <td>.
void SetTagName(const wxHtmlTag& tag, const wxString& name);

// The look that wxHtml's handlers give the tags that only set a font, as rules that come before
// the report's own: with the handler passed over, a report's rule on such a tag wins, as a
// browser's own style sheet loses to the page's.
extern const char* const kTagsOwnLook;
