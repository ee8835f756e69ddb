/*
 * Parses CSS text into rules, declarations and page settings. Comments are removed first, and the
 * later steps work on views of the cleaned text, which has to stay alive until they are done.
 * FindAtLevel is the scanner they share: it finds where a prelude, a block or a declaration ends
 * without being misled by strings or nested brackets. A declaration or rule that cannot be read is
 * dropped and reading goes on behind it. Results are added to the sheet passed in, so several
 * sources can be read into one in turn.
 */
#include "style/style_sheet.h"

#include "style/css_text.h"
#include "style/style_values.h"

#include <algorithm>

namespace {

// The end of the string that starts at text[at] (a quote): past its closing quote, or at the
// line end or the text's end that cuts it short, as CSS 2.1 ends a bad string.
std::size_t StringEnd(std::string_view text, std::size_t at)
{
    const char quote = text[at++];
    while (at < text.size())
    {
        const char c = text[at];
        if (c == quote)
            return at + 1;
        if (c == '\n')
            return at;
        // A backslash takes the next byte with it, so an escaped quote does not close the string.
        // The step may go past the end of the text; the loop then stops and text.size() is
        // returned.
        at += c == '\\' ? 2 : 1;
    }
    return text.size();
}

bool IsWordByte(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '_' || u == '%' || u >= 0x80;
}

// text without the comments outside strings; an unterminated comment runs to the end of the text.
std::string WithoutComments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size())
    {
        const char c = text[at];
        if (c == '"' || c == '\'')
        {
            const std::size_t end = std::min(StringEnd(text, at), text.size());
            out.append(text.substr(at, end - at));
            at = end;
        }
        else if (c == '/' && at + 1 < text.size() && text[at + 1] == '*')
        {
            const std::size_t close = text.find("*/", at + 2);
            at = close == std::string_view::npos ? text.size() : close + 2;
            // A comment joins what stands around it ("td/**/.a" is td.a) but keeps two words
            // apart, as a tokenizer would.
            if (!out.empty() && at < text.size() && IsWordByte(out.back()) && IsWordByte(text[at]))
                out += ' ';
        }
        else
        {
            out += c;
            ++at;
        }
    }
    return out;
}

// The position of the first of stops at the nesting level of at, past strings and nested
// brackets; text.size() when there is none. A closing bracket that closes nothing is passed over.
std::size_t FindAtLevel(std::string_view text, std::size_t at, std::string_view stops)
{
    // The closing brackets still awaited, innermost last. In "url(a;b);" the first ";" is passed
    // over because ")" is awaited, and the second is found.
    std::string nesting;
    while (at < text.size())
    {
        const char c = text[at];
        // Tested before the brackets are counted, so a stop may be a bracket itself, as "{" and
        // "}" are for some callers.
        if (nesting.empty() && stops.find(c) != std::string_view::npos)
            return at;
        if (c == '"' || c == '\'')
        {
            at = StringEnd(text, at);
            continue;
        }
        if (c == '{')
            nesting += '}';
        else if (c == '(')
            nesting += ')';
        else if (c == '[')
            nesting += ']';
        else if (!nesting.empty() && nesting.back() == c)
            nesting.pop_back();
        ++at;
    }
    return text.size();
}

bool IsPropertyByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// One declaration's text; false when it is not "name: value" with a name and a value.
bool ParseDeclaration(std::string_view text, StyleDeclaration& declaration)
{
    text = TrimCssBlanks(text);
    std::size_t at = 0;
    while (at < text.size() && IsPropertyByte(text[at]))
        ++at;
    if (at == 0)
        return false;
    declaration.property = LowerAscii(text.substr(0, at));
    std::string_view rest = TrimCssBlanks(text.substr(at));
    // Blanks may stand before the colon; anything else there drops the declaration.
    if (rest.empty() || rest.front() != ':')
        return false;
    std::string_view value = TrimCssBlanks(rest.substr(1));
    declaration.important = false;
    const std::size_t bang = value.rfind('!');
    // Only the last "!" can begin the priority, and not when a quote follows it, as it may then
    // belong to a string such as "a!b". Any word but "important" after it drops the whole
    // declaration.
    if (bang != std::string_view::npos && value.find_first_of("\"'", bang) == std::string_view::npos)
    {
        if (!EqualsIgnoringAsciiCase(TrimCssBlanks(value.substr(bang + 1)), "important"))
            return false;
        declaration.important = true;
        value = TrimCssBlanks(value.substr(0, bang));
    }
    if (value.empty())
        return false;
    declaration.value = std::string(value);
    return true;
}

// text must already be free of comments. Pieces that are empty, as between two semicolons, or
// unreadable are left out without affecting their neighbours.
std::vector<StyleDeclaration> DeclarationsOfCleanText(std::string_view text)
{
    std::vector<StyleDeclaration> declarations;
    std::size_t at = 0;
    while (at < text.size())
    {
        const std::size_t end = FindAtLevel(text, at, ";");
        StyleDeclaration declaration;
        if (ParseDeclaration(text.substr(at, end - at), declaration))
            declarations.push_back(std::move(declaration));
        at = end + 1;
    }
    return declarations;
}

// The content of the block whose "{" stands at open, and the position past its "}" (the end
// of the text for a block left open).
std::string_view BlockContent(std::string_view text, std::size_t open, std::size_t& after)
{
    // The search starts behind the "{", so the "}" that closes this block is the first one at its
    // level. For a block left open end is text.size(), and the limits below keep the position and
    // the view inside the text.
    const std::size_t end = FindAtLevel(text, open + 1, "}");
    after = std::min(end + 1, text.size());
    return text.substr(open + 1, std::min(end, text.size()) - open - 1);
}

// Leaves paper as it was when the word is no known size.
bool ReadPaper(std::string_view word, PagePaper& paper)
{
    static const struct
    {
        const char* name;
        PagePaper paper;
    } papers[] = {{"a3", PagePaper::A3}, {"a4", PagePaper::A4},         {"a5", PagePaper::A5},
                  {"b5", PagePaper::B5}, {"letter", PagePaper::Letter}, {"legal", PagePaper::Legal}};
    for (const auto& known : papers)
    {
        if (EqualsIgnoringAsciiCase(word, known.name))
        {
            paper = known.paper;
            return true;
        }
    }
    return false;
}

// Takes a paper and an orientation in either order, each at most once. An unknown word or a second
// paper leaves page unchanged, so an earlier size stays in force.
void ApplyPageSize(std::string_view value, PageRule& page)
{
    std::optional<PagePaper> paper;
    std::optional<bool> landscape;
    for (std::string_view word : SplitValueWords(value))
    {
        PagePaper named;
        if (!paper && ReadPaper(word, named))
            paper = named;
        else if (!landscape && EqualsIgnoringAsciiCase(word, "portrait"))
            landscape = false;
        else if (!landscape && EqualsIgnoringAsciiCase(word, "landscape"))
            landscape = true;
        else
            return;
    }
    if (!paper && !landscape)
        return;
    // Both are replaced together: "size: a5" after "size: a4 landscape" leaves the orientation
    // unset again.
    page.paper = paper;
    page.landscape = landscape;
}

// All or nothing: one word that is unreadable or negative, or more than four words, leaves the
// earlier margins in place.
void ApplyPageMargin(std::string_view value, PageRule& page)
{
    const std::vector<std::string_view> words = SplitValueWords(value);
    if (words.empty() || words.size() > 4)
        return;
    // Only the first words.size() entries are filled, which is why the count goes along to
    // ExpandFourSides.
    double sides[4];
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        if (!ReadAbsoluteLengthMm(words[i], sides[i]) || sides[i] < 0)
            return;
    }
    PageRuleMargins margins;
    ExpandFourSides(sides, words.size(), margins.top, margins.right, margins.bottom, margins.left);
    page.margins = margins;
}

}  // namespace

// For text that stands on its own, such as a style attribute. The cleaned text is a temporary that
// lasts until the call is over.
std::vector<StyleDeclaration> ParseDeclarations(std::string_view text)
{
    return DeclarationsOfCleanText(WithoutComments(text));
}

// Goes through the declarations in order, so a later readable one replaces an earlier one. Other
// properties are ignored.
void ApplyPageDeclarations(const std::vector<StyleDeclaration>& declarations, PageRule& page)
{
    for (const StyleDeclaration& declaration : declarations)
    {
        if (declaration.property == "size")
            ApplyPageSize(declaration.value, page);
        else if (declaration.property == "margin")
            ApplyPageMargin(declaration.value, page);
    }
}

// Each turn consumes a blank, a marker, an at-rule or a rule and moves at forward, so the loop
// comes to an end on malformed text too.
void ParseStyleSheet(std::string_view source, StyleSheet& sheet)
{
    const std::string clean = WithoutComments(source);
    const std::string_view text = clean;
    std::size_t at = 0;
    while (at < text.size())
    {
        if (IsCssBlank(text[at]))
        {
            ++at;
            continue;
        }
        // The marks of an HTML comment around a sheet are skipped, but what stands between them is
        // read as CSS.
        if (text.compare(at, 4, "<!--") == 0)
        {
            at += 4;
            continue;
        }
        if (text.compare(at, 3, "-->") == 0)
        {
            at += 3;
            continue;
        }
        if (text[at] == '@')
        {
            // An at-rule ends at its ";" when it has no block, as @import does, and otherwise with
            // its block. One cut off before either ends the sheet.
            const std::size_t stop = FindAtLevel(text, at + 1, ";{}");
            if (stop >= text.size())
                return;
            if (text[stop] == ';' || text[stop] == '}')
            {
                at = stop + 1;
                continue;
            }
            const std::string_view prelude = TrimCssBlanks(text.substr(at + 1, stop - at - 1));
            std::size_t after = 0;
            const std::string_view content = BlockContent(text, stop, after);
            // The whole prelude has to be "page": "@page :first" is passed over, and so is "@media
            // print" with all the rules in its block.
            if (EqualsIgnoringAsciiCase(prelude, "page"))
                ApplyPageDeclarations(DeclarationsOfCleanText(content), sheet.page);
            at = after;
            continue;
        }
        // A qualified rule's prelude runs to its block; a "}" with no block open is skipped.
        const std::size_t open = FindAtLevel(text, at, "{}");
        if (open >= text.size())
            return;
        if (text[open] == '}')
        {
            at = open + 1;
            continue;
        }
        std::size_t after = 0;
        const std::string_view content = BlockContent(text, open, after);
        std::vector<Selector> selectors;
        // On failure the block has still been measured, so reading goes on behind it.
        if (ParseSelectorList(text.substr(at, open - at), selectors))
        {
            const std::vector<StyleDeclaration> declarations = DeclarationsOfCleanText(content);
            // One number for the rule, shared by its selectors. The counter lives in the sheet, so
            // a source read later goes on counting, and its rules win ties of specificity over
            // earlier ones.
            const std::size_t order = sheet.nextOrder++;
            for (Selector& selector : selectors)
                sheet.rules.push_back({std::move(selector), declarations, order});
        }
        at = after;
    }
}
