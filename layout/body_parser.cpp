#include "layout/body_parser.h"

#include "layout/html_cell_access.h"
#include "layout/measuring_dc.h"
#include "layout/page_images.h"
#include "layout/page_links.h"

#include <algorithm>

#include <wx/html/htmlcell.h>
#include <wx/html/winpars.h>

namespace {

// Tags between two looks at the clock.
constexpr unsigned kTagsBetweenProgress = 512;

// The parser builds the tag tree of the whole document before the first cell, and keeps it until
// the last: for a table of 50,000 rows 65 MB beside the cells. A row's tags are never looked at
// again once the parser has gone past the row, but wxHtmlTag keeps its links private with no way
// to drop a tag; they are reached through explicit instantiations, where access is not checked.
template <typename Member, Member member, typename Tag>
struct PrivateMember
{
    friend Member Reach(Tag) { return member; }
};
#define REPORTPRINT_TAG_LINK(Name, member)                                                   \
    struct Name                                                                              \
    {                                                                                        \
        friend wxHtmlTag* wxHtmlTag::*Reach(Name);                                           \
    };                                                                                       \
    template struct PrivateMember<wxHtmlTag* wxHtmlTag::*, &wxHtmlTag::member, Name>
REPORTPRINT_TAG_LINK(TagFirstChild, m_FirstChild);
REPORTPRINT_TAG_LINK(TagLastChild, m_LastChild);
REPORTPRINT_TAG_LINK(TagNext, m_Next);
REPORTPRINT_TAG_LINK(TagPrevious, m_Prev);
#undef REPORTPRINT_TAG_LINK

// Takes the tag out of its parent's children and deletes it with everything below it. A tag at
// the top of the tree is held by the parser itself, and loses only its children.
void DropTag(wxHtmlTag& tag)
{
    wxHtmlTag* const parent = tag.GetParent();
    if (!parent)
    {
        wxHtmlTag* child = tag.GetChildren();
        tag.*Reach(TagFirstChild{}) = nullptr;
        tag.*Reach(TagLastChild{}) = nullptr;
        while (child)
        {
            wxHtmlTag* const next = child->GetNextSibling();
            delete child;
            child = next;
        }
        return;
    }
    wxHtmlTag* const previous = tag.GetPreviousSibling();
    wxHtmlTag* const next = tag.GetNextSibling();
    if (previous)
        previous->*Reach(TagNext{}) = next;
    else
        parent->*Reach(TagFirstChild{}) = next;
    if (next)
        next->*Reach(TagPrevious{}) = previous;
    else
        parent->*Reach(TagLastChild{}) = previous;
    delete &tag;
}

// Every cell of a table with borders gets border colours of its own, 130 bytes a cell; cells of
// the same colours share them instead.
class SharedColours
{
public:
    void Share(wxColour& colour)
    {
        if (!colour.IsOk())
            return;
        for (const wxColour& known : m_colours)
        {
            if (known == colour)
            {
                colour = known;
                return;
            }
        }
        if (m_colours.size() < kMostColours)
            m_colours.push_back(colour);
    }

private:
    static constexpr std::size_t kMostColours = 16;
    std::vector<wxColour> m_colours;
};

// The body's parser, which also notes the cells of the tables whose first row is a caption row.
class BodyParser : public PageHtmlParser
{
public:
    using PageHtmlParser::PageHtmlParser;

    std::vector<wxHtmlContainerCell*> captionedTables;
    // As ParsedBody's.
    std::vector<wxHtmlContainerCell*> tablesAt;

    void NoteTablesAt(const std::vector<std::size_t>& places)
    {
        m_tablesAt = places;
        tablesAt.assign(places.size(), nullptr);
    }

    // Told the share of the text parsed, 0 to 1, every few hundred tags.
    std::function<void(double)> progress;

    // Parse(document), with document emptied as soon as the parser holds its own copy.
    wxObject* ParseReleasing(wxString& document)
    {
        m_released = &document;
        wxObject* const product = Parse(document);
        m_released = nullptr;
        return product;
    }

protected:
    void InitParser(const wxString& source) override
    {
        PageHtmlParser::InitParser(source);
        if (m_released)
            wxString().swap(*m_released);
    }

    void AddTag(const wxHtmlTag& tag) override
    {
        // The parser reaches tags in document order and only forward, so once it is at any other
        // tag it has gone past the row that ended before and every tag in it; while that row's
        // own handling returns, it may still step through them.
        if (m_rowDone)
        {
            DropTag(*m_rowDone);
            m_rowDone = nullptr;
        }
        if (progress && ++m_tagsSinceProgress == kTagsBetweenProgress)
        {
            m_tagsSinceProgress = 0;
            const wxString& source = *GetSource();
            progress(double(tag.GetBeginIter() - source.begin()) / std::max<std::size_t>(source.length(), 1));
        }
        // Wide literals: a narrow one is converted through the C library's locale for every
        // comparison, 3% of a long PDF's time.
        const wxString& name = tag.GetName();
        if (name == L"TR")
        {
            NoteRow();
            PageHtmlParser::AddTag(tag);
            // The tag belongs to the parser's tree, which is not const.
            m_rowDone = const_cast<wxHtmlTag*>(&tag);
            return;
        }
        if (name == L"TD" || name == L"TH")
        {
            NoteCell();
            wxHtmlContainerCell* const outer = GetContainer();
            PageHtmlParser::AddTag(tag);
            ShareBorderColours(outer);
            return;
        }
        if (name == L"QUERY_TABLE")
        {
            m_blockTableNext = true;
            PageHtmlParser::AddTag(tag);
            m_blockTableNext = false;
            return;
        }
        if (name == L"TABLE")
        {
            m_tables.push_back(TableState{m_blockTableNext});
            m_blockTableNext = false;
            const std::size_t contents = std::size_t(tag.GetBeginIter() - GetSource()->begin());
            const bool noted = m_nextNoted < m_tablesAt.size() && m_tablesAt[m_nextNoted] == contents;
            const std::size_t notedIndex = noted ? m_nextNoted++ : 0;
            const bool outermost = m_tables.size() == 1;
            wxHtmlContainerCell* const outer = GetContainer();
            PageHtmlParser::AddTag(tag);
            const TableState table = m_tables.back();
            m_tables.pop_back();
            // wxHtml's handler puts the table first into a new container of its own, the
            // last child of the container it started in.
            auto* const wrapper =
                outer ? dynamic_cast<wxHtmlContainerCell*>(ContainerAccess::LastChild(*outer)) : nullptr;
            auto* const cells =
                wrapper ? dynamic_cast<wxHtmlContainerCell*>(wrapper->GetFirstChild()) : nullptr;
            if (noted && outermost && cells && IsHtmlTable(*cells))
                tablesAt[notedIndex] = cells;
            if (table.fromBlock && !table.cellsBeforeRow)
                return;
            if (cells)
                captionedTables.push_back(cells);
            return;
        }
        if (name == L"A")
            NoteAnchor(tag);
        PageHtmlParser::AddTag(tag);
    }

private:
    // Before the tag's own handling, so that the anchor stands where its text begins.
    void NoteAnchor(const wxHtmlTag& tag)
    {
        for (const wchar_t* attribute : {L"NAME", L"ID"})
        {
            wxString anchor;
            if (tag.GetParamAsString(attribute, &anchor) && !anchor.empty() && GetContainer())
                GetContainer()->InsertCell(NewPageAnchorCell(anchor));
        }
    }

    void NoteRow()
    {
        if (!m_tables.empty())
            m_tables.back().rowSeen = true;
    }
    void NoteCell()
    {
        if (!m_tables.empty() && !m_tables.back().rowSeen)
            m_tables.back().cellsBeforeRow = true;
    }
    // A table's cells are the children of the table cell, the last child of the container that
    // its cell tags start in.
    void ShareBorderColours(wxHtmlContainerCell* outer)
    {
        auto* const table = outer ? dynamic_cast<wxHtmlContainerCell*>(ContainerAccess::LastChild(*outer)) : nullptr;
        auto* const cell = table ? dynamic_cast<wxHtmlContainerCell*>(ContainerAccess::LastChild(*table)) : nullptr;
        if (!cell)
            return;
        m_colours.Share(ContainerAccess::BorderColour1(*cell));
        m_colours.Share(ContainerAccess::BorderColour2(*cell));
    }

    wxString* m_released = nullptr;
    unsigned m_tagsSinceProgress = 0;
    wxHtmlTag* m_rowDone = nullptr;
    SharedColours m_colours;
    struct TableState
    {
        bool fromBlock;
        bool rowSeen = false;
        bool cellsBeforeRow = false;
    };
    std::vector<TableState> m_tables;
    bool m_blockTableNext = false;
    std::vector<std::size_t> m_tablesAt;
    std::size_t m_nextNoted = 0;
};

}  // namespace

ParsedBody ParseBody(wxDC& dc, double pixelScale, double fontScale, bool dcKeepsWords,
                     std::shared_ptr<PageImages> images, wxString& document,
                     const std::function<void(double)>& progress, const std::vector<std::size_t>& tablesAt)
{
    // The parser keeps a copy of the text and its tag tree until it is gone.
    BodyParser parser(std::move(images));
    std::unique_ptr<TextMeasuringDC> measuring;
    if (!dcKeepsWords)
        measuring = std::make_unique<TextMeasuringDC>(dc, parser);
    parser.SetDC(measuring ? static_cast<wxDC*>(measuring.get()) : &dc, pixelScale, fontScale);
    parser.SetFonts(wxString(), wxString(), kPageFontSizes);
    parser.progress = progress;
    parser.NoteTablesAt(tablesAt);
    std::vector<std::string> styleSheets = GatherStyleSheets(document);
    parser.SetStyleSheets(styleSheets);
    wxObject* body = nullptr;
    try
    {
        body = parser.ParseReleasing(document);
    }
    catch (...)
    {
        // The cells made so far belong to no one yet.
        if (wxHtmlContainerCell* top = parser.GetContainer())
        {
            while (top->GetParent())
                top = top->GetParent();
            delete top;
        }
        throw;
    }
    ParsedBody parsed;
    parsed.cells.reset(static_cast<wxHtmlContainerCell*>(body));
    if (measuring)
        measuring->MeasureWords(*parsed.cells);
    parsed.captionedTables = std::move(parser.captionedTables);
    parsed.styleSheets = std::move(styleSheets);
    parsed.tablesAt = std::move(parser.tablesAt);
    return parsed;
}
