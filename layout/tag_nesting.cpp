#include "layout/tag_nesting.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The three stages below follow wxHtml 3.2.2 (src/html/htmltag.cpp and htmlpars.cpp): the tags
// cache that pairs closing tags with opening ones, the tree that CreateDOMSubTree builds, and
// the walk of DoParsing and AddTag with wxHtml's tag handlers. The renderer reads the decoded
// text, but every character its scans test for is ASCII, which the report's charsets keep as it
// is, so the bytes give the same structure.

namespace {

// Positions fit in 32 bits to keep the list of all opening tags small for large reports.
using Pos = std::uint32_t;
constexpr Pos kNone = std::numeric_limits<Pos>::max();
constexpr std::size_t npos = std::string_view::npos;

// wxIsspace in the C locale, which the program never leaves.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The blanks of the tag's own name and attribute reader.
bool IsTagBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsNoCase(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (Upper(text[i]) != upper[i])
            return false;
    return true;
}

// Names are compared as C strings there.
std::string_view UpToZero(std::string_view name)
{
    return name.substr(0, std::min(name.size(), name.find('\0')));
}

bool IsCdata(std::string_view name)
{
    name = UpToZero(name);
    return name == std::string_view("SCRIPT") || name == std::string_view("STYLE");
}

// wxHtmlParser::SkipCommentTag, shared by both scans.
class Comments
{
public:
    explicit Comments(std::string_view html) : m_html(html) {}

    // at is a '<'. False when no comment starts there; otherwise at becomes the comment's '>', or
    // the last '-' of "<!--" when the comment never ends: the scans read on after it.
    bool Skip(std::size_t& at)
    {
        if (at + 3 >= m_html.size() || m_html[at + 1] != '!' || m_html[at + 2] != '-' || m_html[at + 3] != '-')
            return false;
        at += 3;
        // Where one comment finds no end, none that starts later finds one: looking again would
        // make many unended comments quadratic.
        if (at >= m_noEndFrom)
            return true;
        int dashes = 0;
        for (std::size_t p = at + 1; p < m_html.size(); ++p)
        {
            const char c = m_html[p];
            if (IsTagBlank(c) && dashes >= 2)
                continue;
            if (c == '>' && dashes >= 2)
            {
                at = p;
                return true;
            }
            dashes = c == '-' ? dashes + 1 : 0;
        }
        m_noEndFrom = at;
        return true;
    }

private:
    std::string_view m_html;
    std::size_t m_noEndFrom = npos;
};

// Where wxHtmlTagsCache goes on after a <script> or <style> tag ending at gt: it looks for the
// element's closing tag and leaves what is between unread; the scan's step follows. As with
// comments, a search that fails fails for every later tag of the name too.
std::size_t SkipCdata(std::string_view html, std::size_t gt, std::string_view name, std::size_t& noEndFrom)
{
    if (gt >= noEndFrom)
        return gt;
    const std::size_t n = html.size();
    std::size_t pos = gt;
    while (pos < n)
    {
        while (pos + 1 < n && (html[pos] != '<' || html[pos + 1] != '/'))
            ++pos;
        if (html[pos] == '<')
            ++pos;
        std::size_t matched = 0;
        while (pos < n && matched < name.size())
        {
            const char c = html[pos];
            if (c == '>' || c == '<')
                break;
            if (Upper(c) == name[matched])
                ++matched;
            else if (!IsTagBlank(c))
                matched = 0;
            ++pos;
        }
        if (matched == name.size())
            return pos - name.size() - 3;
        ++pos;
    }
    noEndFrom = gt;
    return gt;
}

// wxHtmlTagsCache: every tag with its '>', each closing tag paired with the latest unpaired
// opening tag of the same name.
class TagsCache
{
public:
    TagsCache(std::string_view html, Comments& comments)
    {
        std::unordered_map<std::string, std::vector<Pos>> unpaired;
        std::string name;
        std::size_t noCdataEnd[2] = {npos, npos};
        const std::size_t n = html.size();
        for (std::size_t pos = 0; (pos = html.find('<', pos)) != npos; ++pos)
        {
            if (comments.Skip(pos))
                continue;
            const std::size_t start = pos++;
            name.clear();
            while (pos < n && name.size() < 255 && html[pos] != '>' && !IsSpace(html[pos]))
                name.push_back(Upper(html[pos++]));
            pos = html.find('>', pos);
            if (pos == npos)
                break;
            name.resize(UpToZero(name).size());
            if (html[start + 1] == '/')
            {
                name.erase(0, 1);
                const auto found = unpaired.find(name);
                if (found != unpaired.end() && !found->second.empty())
                {
                    m_openers[found->second.back()].closer = static_cast<Pos>(start);
                    m_openers[found->second.back()].closerEnd = static_cast<Pos>(pos + 1);
                    found->second.pop_back();
                }
                continue;
            }
            unpaired[name].push_back(static_cast<Pos>(m_openers.size()));
            m_openers.push_back({static_cast<Pos>(start), kNone, kNone});
            if (name == std::string_view("SCRIPT"))
                pos = SkipCdata(html, pos, name, noCdataEnd[0]);
            else if (name == std::string_view("STYLE"))
                pos = SkipCdata(html, pos, name, noCdataEnd[1]);
        }
    }

    // wxHtmlTagsCache::QueryTag: false when the scan saw no tag at `at` (the tree then takes the
    // tag as running to the end of its parent); otherwise closer is its closing tag or kNone, and
    // closerEnd the position after it. The tree asks in the text's order, so the search starts
    // where the last one ended.
    bool Find(std::size_t at, Pos& closer, Pos& closerEnd, std::size_t& cursor) const
    {
        if (cursor < m_openers.size() && m_openers[cursor].at > at)
            cursor = std::lower_bound(m_openers.begin(), m_openers.end(), at,
                                      [](const Opener& opener, std::size_t key) { return opener.at < key; }) -
                     m_openers.begin();
        while (cursor < m_openers.size() && m_openers[cursor].at < at)
            ++cursor;
        if (cursor == m_openers.size() || m_openers[cursor].at != at)
            return false;
        closer = m_openers[cursor].closer;
        closerEnd = m_openers[cursor].closerEnd;
        return true;
    }

private:
    struct Opener
    {
        Pos at;
        Pos closer;
        Pos closerEnd;
    };
    std::vector<Opener> m_openers;
};

// What the tag's handler does with the content after the tag.
enum class Handler : std::uint8_t
{
    ParsesIfEnded,  // none, or one that returns without parsing: the parser goes on inside if ended
    Skips,          // TITLE, SCRIPT, STYLE: parsed by the handler itself, or not at all
    Parses,         // parses it whether or not the tag has a closing tag
    Table,          // parses it, and its cells then parse theirs too
    List,           // parses it; lists inside its items double the layout work
    Pre,            // parses a copy of it, which the parser then parses once more if unended
    Cell,           // TD, TH: parses it inside a table, else as ParsesIfEnded
    Map,            // parses it, then the parser once more if ended
};

Handler HandlerOf(std::string_view name)
{
    static constexpr std::pair<std::string_view, Handler> handlers[] = {
        {"B", Handler::Parses},      {"I", Handler::Parses},       {"U", Handler::Parses},
        {"TD", Handler::Cell},       {"TH", Handler::Cell},        {"EM", Handler::Parses},
        {"TT", Handler::Parses},     {"UL", Handler::List},        {"OL", Handler::List},
        {"DL", Handler::Parses},     {"H1", Handler::Parses},      {"H2", Handler::Parses},
        {"H3", Handler::Parses},     {"H4", Handler::Parses},      {"H5", Handler::Parses},
        {"H6", Handler::Parses},     {"DEL", Handler::Parses},     {"KBD", Handler::Parses},
        {"BIG", Handler::Parses},    {"SUB", Handler::Parses},     {"SUP", Handler::Parses},
        {"MAP", Handler::Map},       {"FONT", Handler::Parses},    {"CITE", Handler::Parses},
        {"CODE", Handler::Parses},   {"SAMP", Handler::Parses},    {"SPAN", Handler::Parses},
        {"SMALL", Handler::Parses},  {"TABLE", Handler::Table},    {"TITLE", Handler::Skips},
        {"STYLE", Handler::Skips},   {"STRIKE", Handler::Parses},  {"STRONG", Handler::Parses},
        {"SCRIPT", Handler::Skips},  {"ADDRESS", Handler::Parses}, {"BLOCKQUOTE", Handler::Parses},
        // PRE's copy of its content is parsed as a document of its own; taken here as if in place.
        {"PRE", Handler::Pre},
    };
    for (const auto& [known, handler] : handlers)
        if (known.size() == name.size() && known == name)
            return handler;
    return Handler::ParsesIfEnded;
}

// The attributes that decide whether <a> and <div> parse their content.
struct Attributes
{
    bool href = false;
    bool align = false;
    bool style = false;
    std::string styleValue;  // of the first STYLE
};

// wxHtmlTag's attribute reader from after the tag's name: the tag ends at the first '>' outside a
// quoted value, or at end. Returns the position after the tag.
std::size_t ReadAttributes(std::string_view html, std::size_t i, std::size_t end, Attributes* found)
{
    enum { BeforeName, Name, BeforeEquals, BeforeValue, Value } state = BeforeName;
    char quote = 0;
    std::string name, value;
    const auto add = [&] {
        if (!found)
            return;
        if (EqualsNoCase(name, "HREF"))
            found->href = true;
        else if (EqualsNoCase(name, "ALIGN"))
            found->align = true;
        else if (EqualsNoCase(name, "STYLE") && !found->style)
        {
            found->style = true;
            found->styleValue = value;
        }
    };
    while (i < end)
    {
        const char c = html[i++];
        if (c == '>' && !(state == Value && quote != 0))
        {
            if (state == BeforeEquals || state == Name)
            {
                value.clear();
                add();
            }
            else if (state == Value && quote == 0)
                add();
            break;
        }
        switch (state)
        {
        case BeforeName:
            if (!IsTagBlank(c))
            {
                if (found)
                    name.assign(1, c);
                state = Name;
            }
            break;
        case Name:
            if (IsTagBlank(c))
                state = BeforeEquals;
            else if (c == '=')
                state = BeforeValue;
            else if (found)
                name.push_back(c);
            break;
        case BeforeEquals:
            if (c == '=')
                state = BeforeValue;
            else if (!IsTagBlank(c))
            {
                value.clear();
                add();
                if (found)
                    name.assign(1, c);
                state = Name;
            }
            break;
        case BeforeValue:
            if (!IsTagBlank(c))
            {
                quote = c == '"' || c == '\'' ? c : 0;
                if (found)
                    value.assign(quote ? 0 : 1, c);
                state = Value;
            }
            break;
        case Value:
            if ((quote != 0 && c == quote) || (quote == 0 && IsTagBlank(c)))
            {
                add();
                state = BeforeName;
            }
            else if (found)
                value.push_back(c);
            break;
        }
    }
    return i;
}

// One opening tag of the tree, positions as in wxHtmlTag.
struct TreeTag
{
    Pos at;          // its '<'
    Pos begin;       // after its '>', where its content starts
    Pos end1;        // the end of its content, within its parent
    Pos end2;        // after its closing tag, within its parent
    Pos closer;      // the closing tag paired with it, kNone for none
    bool hasEnding;  // what the parser takes as its closing tag, though maybe none of the text's
    bool tooDeepInTree;
    Handler handler;
};

struct TextPiece
{
    Pos start;
    Pos end;
};

// wxHtmlParser::CreateDOMSubTree without recursion: the tags whose content is being read are
// frames on a stack, and the tags and text pieces come out in the parser's order.
class TreeScan
{
public:
    // handlers: whether the tags' handlers are wanted, which the scan for text pieces does without.
    TreeScan(std::string_view html, const TagsCache& cache, Comments& comments, std::size_t maxDepth, bool handlers)
        : m_html(html), m_cache(cache), m_comments(comments), m_maxDepth(maxDepth), m_handlers(handlers)
    {
        m_frames.push_back({static_cast<Pos>(html.size()), static_cast<Pos>(html.size())});
    }

    bool NextTag(TreeTag& tag)
    {
        if (!ReadOnTo(Item::Tag))
            return false;
        tag = m_tag;
        return true;
    }

    bool NextText(TextPiece& piece)
    {
        if (!ReadOnTo(Item::Text))
            return false;
        piece = m_piece;
        return true;
    }

private:
    enum class Item { End, Tag, Text };

    struct Frame
    {
        Pos end;
        Pos resume;  // where the parent reads on
    };

    // False at the end of the document.
    bool ReadOnTo(Item wanted)
    {
        for (Item item; (item = ReadNextItem()) != Item::End;)
            if (item == wanted)
                return true;
        return false;
    }

    Item ReadNextItem()
    {
        if (m_tagPending)
        {
            m_tagPending = false;
            return Item::Tag;
        }
        while (!m_frames.empty())
        {
            const Frame frame = m_frames.back();
            if (m_at >= frame.end)
            {
                const TextPiece last{m_textStart, frame.end};
                m_at = m_textStart = frame.resume;
                m_frames.pop_back();
                if (last.end > last.start)
                {
                    m_piece = last;
                    return Item::Text;
                }
                continue;
            }
            const std::size_t lt = m_html.find('<', m_at);
            if (lt == npos || lt >= frame.end)
            {
                m_at = frame.end;
                continue;
            }
            const TextPiece before{m_textStart, static_cast<Pos>(lt)};
            std::size_t skipped = lt;
            if (m_comments.Skip(skipped))
                m_at = m_textStart = static_cast<Pos>(skipped + 1);
            else if (lt + 1 < frame.end && m_html[lt + 1] != '/')
            {
                ReadTag(lt, frame.end);
                m_tagPending = true;
            }
            else
            {
                std::size_t gt = lt;
                while (gt < frame.end && m_html[gt] != '>')
                    ++gt;
                m_at = static_cast<Pos>(gt);
                m_textStart = static_cast<Pos>(gt < frame.end ? gt + 1 : gt);
            }
            if (before.end > before.start)
            {
                m_piece = before;
                return Item::Text;
            }
            if (m_tagPending)
            {
                m_tagPending = false;
                return Item::Tag;
            }
        }
        return Item::End;
    }

    void ReadTag(std::size_t lt, Pos end)
    {
        std::size_t i = lt + 1;
        m_name.clear();
        while (i < end)
        {
            const char c = m_html[i++];
            if (IsTagBlank(c) || c == '>' || c == '/')
                break;
            m_name.push_back(Upper(c));
        }
        Handler handler = m_handlers ? HandlerOf(m_name) : Handler::ParsesIfEnded;
        const bool link = m_handlers && m_name == std::string_view("A");
        const bool division = m_handlers && m_name == std::string_view("DIV");
        Attributes attributes;
        if (m_html[i - 1] != '>')
            i = ReadAttributes(m_html, i, end, link || division ? &attributes : nullptr);
        if (link && attributes.href)
            handler = Handler::Parses;
        // An entity in the style might spell the one value that parses: take it as parsing.
        if (division &&
            (attributes.style ? EqualsNoCase(attributes.styleValue, "PAGE-BREAK-INSIDE:AVOID") ||
                                    attributes.styleValue.find('&') != std::string::npos
                              : attributes.align))
            handler = Handler::Parses;

        TreeTag& tag = m_tag;
        tag.at = static_cast<Pos>(lt);
        tag.begin = static_cast<Pos>(i);
        tag.handler = handler;
        const Pos documentEnd = static_cast<Pos>(m_html.size());
        tag.closer = kNone;
        Pos closerEnd = kNone;
        if (!m_cache.Find(lt, tag.closer, closerEnd, m_cacheCursor))
        {
            tag.hasEnding = true;
            tag.end1 = tag.end2 = documentEnd;
        }
        else if (tag.closer == kNone)
        {
            tag.hasEnding = false;
            tag.end1 = tag.end2 = documentEnd;
        }
        else
        {
            tag.hasEnding = true;
            tag.end1 = tag.closer;
            tag.end2 = closerEnd;
        }
        tag.end1 = std::min(tag.end1, end);
        tag.end2 = std::min(tag.end2, end);
        tag.tooDeepInTree = false;
        m_at = m_textStart = tag.begin;
        if (tag.hasEnding)
        {
            m_frames.push_back({tag.end1, tag.end2});
            tag.tooDeepInTree = m_frames.size() - 1 > m_maxDepth;
            if (IsCdata(m_name))
                m_at = std::max(m_at, tag.end1);
        }
    }

    std::string_view m_html;
    const TagsCache& m_cache;
    Comments& m_comments;
    std::size_t m_maxDepth;
    bool m_handlers;
    std::vector<Frame> m_frames;
    Pos m_at = 0;
    Pos m_textStart = 0;
    std::size_t m_cacheCursor = 0;
    std::string m_name;
    TreeTag m_tag{};
    TextPiece m_piece{};
    bool m_tagPending = false;
};

struct TooDeep
{
    Pos at;
    Pos begin;
    Pos closer;
};

// wxHtmlParser::DoParsing and AddTag without recursion: the frames are the parser's nested calls,
// one per tag whose content it parses. The tags and the text pieces come from two scans of the
// tree, as the parser keeps two cursors.
class ParseWalk
{
public:
    ParseWalk(std::string_view html, const TagsCache& cache, Comments& comments, const TagNestingLimits& limits)
        : m_tags(html, cache, comments, limits.depth, true), m_texts(html, cache, comments, limits.depth, false),
          m_limits(limits)
    {
        m_frames.push_back({static_cast<Pos>(html.size()), 0, kNone, Handler::ParsesIfEnded});
    }

    // The tags that the parser reaches deeper than the limits.
    std::vector<TooDeep> FindTooDeepTags()
    {
        while (!m_frames.empty())
        {
            if (m_frames.back().beginPos >= m_frames.back().end)
            {
                PopFrame();
                continue;
            }
            const Pos beginPos = m_frames.back().beginPos;
            while (PeekTag() && m_tag.begin < beginPos)
            {
                if (m_tag.tooDeepInTree)
                    Mark(m_tag);
                m_haveTag = false;
            }
            while (PeekText() && m_text.start < beginPos)
                m_haveText = false;
            const bool tag = PeekTag();
            if (PeekText() && (!tag || m_text.start < m_tag.begin))
            {
                m_frames.back().beginPos = m_text.end;
                m_haveText = false;
                continue;
            }
            if (!tag)
            {
                PopFrame();
                continue;
            }
            m_frames.back().beginPos = m_tag.hasEnding ? m_tag.end2 : m_tag.begin;
            m_haveTag = false;
            AddTag(m_tag);
        }
        // Tags the parser never reached are still in the tree.
        for (; PeekTag(); m_haveTag = false)
            if (m_tag.tooDeepInTree)
                Mark(m_tag);
        return std::move(m_tooDeep);
    }

private:
    struct Frame
    {
        Pos end;
        Pos beginPos;
        Pos again;  // MAP: where the parser's second pass starts
        Handler handler;
    };

    bool PeekTag()
    {
        if (!m_haveTag && !m_tagsDone)
            m_tagsDone = !(m_haveTag = m_tags.NextTag(m_tag));
        return m_haveTag;
    }

    bool PeekText()
    {
        if (!m_haveText && !m_textsDone)
            m_textsDone = !(m_haveText = m_texts.NextText(m_text));
        return m_haveText;
    }

    void AddTag(const TreeTag& tag)
    {
        bool handlerParses = false;
        switch (tag.handler)
        {
        case Handler::Parses:
        case Handler::Table:
        case Handler::List:
        case Handler::Pre:
        case Handler::Map: handlerParses = true; break;
        case Handler::Cell: handlerParses = m_tables > 0; break;
        case Handler::ParsesIfEnded:
        case Handler::Skips: break;
        }
        // A cell outside a table nests only when ended, and nothing counts it as a table.
        const Handler handler = handlerParses ? tag.handler : Handler::ParsesIfEnded;
        // Tags that do not nest go too when beyond the depth: 100,000 unended <table><tr><td> would
        // otherwise leave their <tr> as rows of one table, which took 49 s to lay out.
        if (tag.tooDeepInTree || m_frames.size() > m_limits.depth ||
            (handler == Handler::List && m_lists >= m_limits.listDepth) ||
            (handler == Handler::Pre && m_pres >= m_limits.preDepth))
            Mark(tag);
        if (!handlerParses && !(tag.hasEnding && tag.handler != Handler::Skips))
            return;
        m_frames.push_back({tag.end1, tag.begin, handler == Handler::Map && tag.hasEnding ? tag.begin : kNone, handler});
        if (std::size_t* open = OpenCount(handler))
            ++*open;
    }

    void PopFrame()
    {
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        if (std::size_t* open = OpenCount(frame.handler))
            --*open;
        if (frame.again != kNone)
            m_frames.push_back({frame.end, frame.again, kNone, Handler::ParsesIfEnded});
    }

    std::size_t* OpenCount(Handler handler)
    {
        switch (handler)
        {
        case Handler::Table: return &m_tables;
        case Handler::List: return &m_lists;
        case Handler::Pre: return &m_pres;
        default: return nullptr;
        }
    }

    void Mark(const TreeTag& tag) { m_tooDeep.push_back({tag.at, tag.begin, tag.closer}); }

    TreeScan m_tags;
    TreeScan m_texts;
    const TagNestingLimits& m_limits;
    std::vector<Frame> m_frames;
    TreeTag m_tag{};
    TextPiece m_text{};
    bool m_haveTag = false, m_tagsDone = false, m_haveText = false, m_textsDone = false;
    std::size_t m_tables = 0;
    std::size_t m_lists = 0;
    std::size_t m_pres = 0;
    std::vector<TooDeep> m_tooDeep;
};

std::vector<TooDeep> FindTooDeep(std::string_view html, const TagNestingLimits& limits)
{
    Comments comments(html);
    const TagsCache cache(html, comments);
    return ParseWalk(html, cache, comments, limits).FindTooDeepTags();
}

// Drops the tags without a closing tag when there are any, otherwise all; returns how many.
std::size_t Drop(std::string& html, const std::vector<TooDeep>& tooDeep)
{
    const bool unclosedOnly =
        std::any_of(tooDeep.begin(), tooDeep.end(), [](const TooDeep& tag) { return tag.closer == kNone; });
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    std::size_t dropped = 0;
    for (const TooDeep& tag : tooDeep)
    {
        if (unclosedOnly && tag.closer != kNone)
            continue;
        ++dropped;
        cuts.emplace_back(tag.at, tag.begin);
        if (tag.closer != kNone)
            cuts.emplace_back(tag.closer, html.find('>', tag.closer) + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    std::string kept;
    kept.reserve(html.size());
    std::size_t from = 0;
    for (const auto& [start, end] : cuts)
    {
        if (start > from)
            kept.append(html, from, start - from);
        from = std::max(from, end);
    }
    kept.append(html, std::min(from, html.size()), npos);
    html.swap(kept);
    return dropped;
}

}  // namespace

std::size_t BoundTagNesting(std::string& html, const TagNestingLimits& limits)
{
    // Past 4 GB the positions would not fit; wxHtml could not hold such a report anyway.
    if (html.size() >= kNone)
        return 0;
    std::size_t dropped = 0;
    // Dropping tags can join text pieces and tags in new ways, so the result is walked again
    // until nothing is too deep; each round drops at least one tag.
    for (std::vector<TooDeep> tooDeep; !(tooDeep = FindTooDeep(html, limits)).empty();)
        dropped += Drop(html, tooDeep);
    return dropped;
}
