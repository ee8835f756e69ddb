#include "tests/support/library_nesting.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <wx/dc.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmltag.h>
#include <wx/html/winpars.h>

namespace {

// The copy of a <pre>'s content that HtmlizeLinebreaks (src/html/m_pre.cpp) makes, compared with
// the content. written: the '<' of the tags it writes that are none of the document's, a "<br>"
// for each line break outside a tag (a CR LF, CR or LF), and the "<>" at its end when the content
// ends in a '<', which is no tag in place but gets a '>' in the copy. In a <pre> inside a <pre>,
// the tags written into the outer copy are copied as they are: enclosing holds their '<' in the
// source that content starts in at contentStart. contentAt: where each position of the copy, and
// its end, comes from in the content.
struct PreCopy
{
    std::vector<std::size_t> written;
    std::vector<std::size_t> contentAt;
};

PreCopy CopyOfPre(const wxString& content, std::size_t contentStart, const std::vector<std::size_t>& enclosing)
{
    PreCopy copy;
    std::vector<std::size_t>& from = copy.contentAt;
    const std::size_t n = content.length();
    for (std::size_t i = 0; i < n; ++i)
    {
        const wxUniChar c = content[i];
        if (c == '<')
        {
            for (; i < n && content[i] != '>'; ++i)
            {
                if (content[i] == '<' && std::binary_search(enclosing.begin(), enclosing.end(), contentStart + i))
                    copy.written.push_back(from.size());
                from.push_back(i);
            }
            from.push_back(i);
            if (i == n)
                break;
        }
        else if (c == '\r' || c == '\n')
        {
            copy.written.push_back(from.size());
            from.insert(from.end(), 4, i);
            if (c == '\r' && i + 1 < n && content[i + 1] == '\n')
                ++i;
        }
        else
            from.push_back(i);
    }
    if (n > 0 && content[n - 1] == '<')
        copy.written.push_back(from.size() - 2);
    from.push_back(n);
    return copy;
}

const std::vector<std::size_t> kNoTags;

// What the tree holds of a tag, its positions counted from where the content around it starts.
using TagPlace = std::tuple<wxString, std::size_t, std::size_t, std::size_t, bool>;

class CountingParser : public wxHtmlWinParser
{
public:
    LibraryNesting counted;

protected:
    void InitParser(const wxString& source) override
    {
        wxHtmlWinParser::InitParser(source);
        // A cell sets the container back to its table's, and the handlers of the tags between
        // the table and the cell then close the containers they opened from there, past the
        // root: wxHtml 3.2.2 ends with SIGSEGV in CloseContainer on "<table>", three <div
        // style="page-break-inside:avoid"> and a <th>. Containers to spare above the document's,
        // four to a tag, keep the parser going to its end, which is what is counted.
        const auto tags = std::size_t(std::count(source.begin(), source.end(), '<'));
        for (std::size_t i = 0; i < 4 * tags; ++i)
            OpenContainer();
        CountTree();
    }

    // Called from the AddTag of a <pre>, whose handler parses a copy of its content with a tree
    // of its own.
    void SetSourceAndSaveState(const wxString& source) override
    {
        const wxHtmlTag& pre = *m_adding.back();
        const auto offset = [this](const wxString::const_iterator& at) { return std::size_t(at - m_Source->begin()); };
        const std::size_t contentStart = offset(pre.GetBeginIter());
        PreCopy copy = CopyOfPre(GetInnerSource(pre), contentStart, m_written.empty() ? kNoTags : m_written.back());
        bool likeLibrary = copy.contentAt.size() == source.length() + 1;
        for (const std::size_t at : copy.written)
            likeLibrary = likeLibrary &&
                          (source.compare(at, 4, L"<br>") == 0 || source.compare(at, wxString::npos, L"<>") == 0);
        counted.copyUnlikeLibrary = counted.copyUnlikeLibrary || !likeLibrary;

        // In place the content's tags are those after the <pre> up to the end of its content,
        // in its subtree when it has a closing tag.
        std::vector<TagPlace> inPlace;
        for (const wxHtmlTag* tag = pre.GetNextTag(); tag && tag->GetBeginIter() <= pre.GetEndIter1();
             tag = tag->GetNextTag())
            inPlace.emplace_back(tag->GetName(), offset(tag->GetBeginIter()) - contentStart,
                                 offset(tag->GetEndIter1()) - contentStart, offset(tag->GetEndIter2()) - contentStart,
                                 tag->HasEnding());

        m_written.push_back(std::move(copy.written));
        wxHtmlWinParser::SetSourceAndSaveState(source);
        CountTree();

        std::vector<TagPlace> inCopy;
        const auto inContent = [&](const wxString::const_iterator& at) { return copy.contentAt[offset(at)]; };
        bool writtenNests = false;
        for (const wxHtmlTag* tag = m_Tags; tag; tag = tag->GetNextTag())
        {
            if (IsWrittenIntoCopy(*tag))
                writtenNests = writtenNests || tag->HasEnding();
            else
                inCopy.emplace_back(tag->GetName(), inContent(tag->GetBeginIter()), inContent(tag->GetEndIter1()),
                                    inContent(tag->GetEndIter2()), tag->HasEnding());
        }
        counted.preCopyDiffers = counted.preCopyDiffers || writtenNests || inCopy != inPlace;
    }

    bool RestoreState() override
    {
        if (!m_written.empty())
            m_written.pop_back();
        return wxHtmlWinParser::RestoreState();
    }

    void AddTag(const wxHtmlTag& tag) override
    {
        const wxString& name = tag.GetName();
        const bool list = name == L"UL" || name == L"OL";
        const bool pre = name == L"PRE";
        ++m_calls;
        m_lists += list;
        m_pres += pre;
        if (!IsWrittenIntoCopy(tag))
            counted.depth = std::max(counted.depth, m_calls);
        if (list)
            counted.lists = std::max(counted.lists, m_lists);
        if (pre)
            counted.pres = std::max(counted.pres, m_pres);
        m_adding.push_back(&tag);
        wxHtmlWinParser::AddTag(tag);
        m_adding.pop_back();
        --m_calls;
        m_lists -= list;
        m_pres -= pre;
    }

private:
    bool IsWrittenIntoCopy(const wxHtmlTag& tag) const
    {
        const wxString& name = tag.GetName();
        if (m_written.empty() || !(name == L"BR" || name.empty()))
            return false;
        const std::size_t at = std::size_t(tag.GetBeginIter() - m_Source->begin()) - name.length() - 2;
        const std::vector<std::size_t>& written = m_written.back();
        return std::binary_search(written.begin(), written.end(), at);
    }

    // The tree that CreateDOMSubTree built by recursion: only a tag with a closing tag has
    // children, and each such tag is one level of that recursion.
    void CountTree()
    {
        std::vector<std::pair<const wxHtmlTag*, std::size_t>> open;
        for (const wxHtmlTag* tag = m_Tags; tag; tag = tag->GetNextSibling())
            open.emplace_back(tag, 1);
        while (!open.empty())
        {
            const auto [tag, level] = open.back();
            open.pop_back();
            if (tag->HasEnding())
                counted.depth = std::max(counted.depth, level);
            for (const wxHtmlTag* child = tag->GetChildren(); child; child = child->GetNextSibling())
                open.emplace_back(child, level + 1);
        }
    }

    std::vector<const wxHtmlTag*> m_adding;
    std::vector<std::vector<std::size_t>> m_written;  // of each copy being parsed
    std::size_t m_calls = 0;
    std::size_t m_lists = 0;
    std::size_t m_pres = 0;
};

}  // namespace

LibraryNesting NestingInLibrary(const wxString& html, wxDC& dc)
{
    CountingParser parser;
    parser.SetDC(&dc);
    std::unique_ptr<wxObject> cells(parser.Parse(html));
    return parser.counted;
}
