/*
 * Turns selector text into compounds joined by combinators, and tests those against elements of
 * the tree. Reading goes down from the comma-separated list to one selector, one compound and an
 * nth-child argument, counting specificity on the way; a failure at any level fails the whole
 * list. Matching runs the other way: the rightmost compound is tried on the element itself, and
 * the ones to its left on its ancestors. CompoundMatches looks at a single element, while
 * SelectorMatches adds the walk upwards and keeps a memory of failed pairs for the length of one
 * call.
 */
#include "style/selectors.h"

#include "style/css_text.h"

#include <climits>
#include <set>
#include <utility>

namespace {

// Bytes of an identifier: ASCII letters, digits, "-" and "_", and every byte of a multibyte or
// single-byte national letter, as CSS lets non-ASCII bytes stand in names.
bool IsNameByte(char c)
{
    // Where char is signed, bytes from 0x80 up are negative, and the last test would miss them
    // without the cast.
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '_' || u >= 0x80;
}

// Leaves at past the name. The result is a view into text, empty when no name byte stands there;
// the caller decides whether that is an error.
std::string_view ReadName(std::string_view text, std::size_t& at)
{
    const std::size_t start = at;
    while (at < text.size() && IsNameByte(text[at]))
        ++at;
    return text.substr(start, at - start);
}

// A whole number with an optional sign and blanks before it; false without digits or beyond
// the range an element's place can have.
bool ReadInteger(std::string_view text, std::size_t& at, int& value)
{
    const std::size_t start = at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long number = 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
    {
        number = number * 10 + (text[at++] - '0');
        if (number > INT_MAX / 2)
            return false;
        ++digits;
    }
    if (digits == 0)
    {
        // Puts the position back before the sign, so that a lone "+" consumes nothing.
        at = start;
        return false;
    }
    value = static_cast<int>(negative ? -number : number);
    return true;
}

// odd, even, b, an, an+b, with the blanks CSS allows around the sign of b.
bool ParseNth(std::string_view text, NthChild& nth)
{
    text = TrimCssBlanks(text);
    const std::string lower = LowerAscii(text);
    if (lower == "odd")
    {
        nth = {2, 1};
        return true;
    }
    // Has to come before the search for n, which would find the one in "even".
    if (lower == "even")
    {
        nth = {2, 0};
        return true;
    }
    const std::size_t n = lower.find('n');
    if (n == std::string::npos)
    {
        // Without an n the text names one fixed place: "3" gives a = 0, b = 3.
        std::size_t at = 0;
        int b = 0;
        if (!ReadInteger(lower, at, b) || at != lower.size())
            return false;
        nth = {0, b};
        return true;
    }
    // What stands before n is a. With the sign alone it is 1 or -1, so "-n+3" becomes a = -1, b =
    // 3: the first three places.
    std::string_view coefficient = std::string_view(lower).substr(0, n);
    int a = 0;
    if (coefficient.empty() || coefficient == "+")
        a = 1;
    else if (coefficient == "-")
        a = -1;
    else
    {
        std::size_t at = 0;
        if (!ReadInteger(coefficient, at, a) || at != coefficient.size())
            return false;
    }
    std::string_view rest = TrimCssBlanks(std::string_view(lower).substr(n + 1));
    int b = 0;
    if (!rest.empty())
    {
        if (rest.front() != '+' && rest.front() != '-')
            return false;
        const bool negative = rest.front() == '-';
        // The sign is taken off here so that blanks may follow it, as in "2n + 1". ReadInteger
        // would take a sign of its own, so a second one is refused before the call.
        rest = TrimCssBlanks(rest.substr(1));
        std::size_t at = 0;
        if (rest.empty() || rest.front() == '+' || rest.front() == '-' || !ReadInteger(rest, at, b) ||
            at != rest.size())
            return false;
        if (negative)
            b = -b;
    }
    nth = {a, b};
    return true;
}

// Reads one compound and leaves at on the first byte that cannot continue it, such as a blank or
// ">". The counts go to selector, where they add up over its compounds: "td.num:first-child" adds
// one type and two classes, "*" nothing.
bool ParseCompound(std::string_view text, std::size_t& at, CompoundSelector& compound, Selector& selector)
{
    const std::size_t start = at;
    if (at < text.size() && text[at] == '*')
        ++at;
    else if (at < text.size() && IsNameByte(text[at]))
    {
        compound.type = LowerAscii(ReadName(text, at));
        ++selector.types;
    }
    while (at < text.size())
    {
        const char c = text[at];
        if (c == '.' || c == '#')
        {
            ++at;
            const std::string_view name = ReadName(text, at);
            if (name.empty())
                return false;
            if (c == '.')
            {
                compound.classes.emplace_back(name);
                ++selector.classes;
            }
            else
            {
                // Two different ids cannot both hold, which an empty match list says as well.
                if (!compound.id.empty() && compound.id != name)
                    compound.classes.emplace_back(" ");
                // The later id replaces the earlier one; it is the blank class added above that
                // makes the compound fail, since SplitClasses cuts at blanks and never yields such
                // a name. A repeated id, as in "#a#a", adds no class but counts twice.
                compound.id = std::string(name);
                ++selector.ids;
            }
        }
        else if (c == ':')
        {
            ++at;
            const std::string pseudo = LowerAscii(ReadName(text, at));
            if (pseudo == "first-child")
                compound.firstChild = true;
            else if (pseudo == "last-child")
                compound.lastChild = true;
            else if (pseudo == "nth-child" && at < text.size() && text[at] == '(')
            {
                const std::size_t close = text.find(')', at);
                if (close == std::string_view::npos)
                    return false;
                NthChild nth;
                if (!ParseNth(text.substr(at + 1, close - at - 1), nth))
                    return false;
                compound.nthChildren.push_back(nth);
                at = close + 1;
            }
            else
                return false;
            ++selector.classes;
        }
        else
            break;
    }
    // A lone "*" counts as a compound. Nothing read at all, as after a trailing ">", is an error.
    return at > start;
}

// Matching recurses once per compound; a longer selector, which no report needs, is refused
// rather than let a run of blanks-separated names use up the stack.
constexpr std::size_t kMostCompounds = 64;

// Alternates compounds and combinators, so success leaves one combinator fewer than compounds,
// which MatchesFrom relies on when it looks up combinators[last - 1]. selector must come in empty
// and may be left half filled on failure.
bool ParseSelector(std::string_view text, Selector& selector)
{
    text = TrimCssBlanks(text);
    std::size_t at = 0;
    while (true)
    {
        CompoundSelector compound;
        if (!ParseCompound(text, at, compound, selector))
            return false;
        selector.compounds.push_back(std::move(compound));
        if (selector.compounds.size() > kMostCompounds)
            return false;
        // Blanks join two compounds only when no ">" follows: "a b" is a descendant, "a > b" and
        // "a>b" are a child, and "a*", with nothing between, is refused.
        const std::size_t before = at;
        while (at < text.size() && IsCssBlank(text[at]))
            ++at;
        if (at == text.size())
            return true;
        if (text[at] == '>')
        {
            ++at;
            while (at < text.size() && IsCssBlank(text[at]))
                ++at;
            selector.combinators.push_back(Combinator::Child);
        }
        else if (at > before)
            selector.combinators.push_back(Combinator::Descendant);
        else
            return false;
    }
}

using Failures = std::set<std::pair<std::size_t, const StyleElement*>>;

// Whether the compounds up to last (inclusive) match element and its ancestors, element
// standing for compounds[last]. The pairs found not to match are remembered: without that,
// "* * * * * * * * td.x" on an element 30 levels deep tried every way of choosing its eight
// ancestors (millions) before it failed.
bool MatchesFrom(const Selector& selector, std::size_t last, const StyleElement& element, Failures& failures)
{
    if (failures.count({last, &element}) != 0)
        return false;
    bool matches = CompoundMatches(selector.compounds[last], element);
    if (matches && last > 0)
    {
        const StyleElement* ancestor = element.Parent();
        if (selector.combinators[last - 1] == Combinator::Child)
            matches = ancestor != nullptr && MatchesFrom(selector, last - 1, *ancestor, failures);
        else
        {
            matches = false;
            // The nearest ancestor that fits this compound may still lack what stands further
            // left: for "div > p span", a p that is no child of a div must not end the search
            // while another p lies above it.
            for (; ancestor != nullptr && !matches; ancestor = ancestor->Parent())
                matches = MatchesFrom(selector, last - 1, *ancestor, failures);
        }
    }
    // A success needs no entry, because it makes every call above it succeed at once.
    if (!matches)
        failures.insert({last, &element});
    return matches;
}

}  // namespace

// Looks for a whole n of at least 0 with a*n + b = place. For 2n+1, place 5 gives 4 / 2 = 2, a
// match; for -n+3 it gives 2 / -1 = -2, none. An a of 0 is settled first, as it cannot be divided
// by.
bool NthChild::Matches(std::size_t place) const
{
    const long long p = static_cast<long long>(place);
    if (a == 0)
        return p == b;
    const long long offset = p - b;
    return offset % a == 0 && offset / a >= 0;
}

// Collects into a list of its own and appends only once the last selector is read, so a failure
// leaves selectors untouched. An empty piece, as in "td,,th", is a failure.
bool ParseSelectorList(std::string_view text, std::vector<Selector>& selectors)
{
    std::vector<Selector> parsed;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t comma = text.find(',', start);
        Selector selector;
        if (!ParseSelector(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start),
                           selector))
            return false;
        parsed.push_back(std::move(selector));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    for (Selector& selector : parsed)
        selectors.push_back(std::move(selector));
    return true;
}

// The counts are levels, not digits of one number: a single id outweighs however many classes.
// Equal weights give false both ways, as a sort's ordering must.
bool LowerSpecificity(const Selector& left, const Selector& right)
{
    if (left.ids != right.ids)
        return left.ids < right.ids;
    if (left.classes != right.classes)
        return left.classes < right.classes;
    return left.types < right.types;
}

bool CompoundMatches(const CompoundSelector& compound, const StyleElement& element)
{
    if (!compound.type.empty() && !EqualsIgnoringAsciiCase(compound.type, element.Name()))
        return false;
    if (!compound.id.empty() && compound.id != element.Id())
        return false;
    for (const std::string& name : compound.classes)
    {
        if (!HasClass(element.ClassAttribute(), name))
            return false;
    }
    // SiblingIndex counts from 0, the pseudo-classes from 1. An only child is both first and last.
    const std::size_t place = element.SiblingIndex() + 1;
    if (compound.firstChild && place != 1)
        return false;
    if (compound.lastChild && place != element.SiblingCount())
        return false;
    for (const NthChild& nth : compound.nthChildren)
    {
        if (!nth.Matches(place))
            return false;
    }
    return true;
}

// A selector without compounds matches nothing; testing for that first also keeps size() - 1 from
// wrapping round.
bool SelectorMatches(const Selector& selector, const StyleElement& element)
{
    Failures failures;
    return !selector.compounds.empty() && MatchesFrom(selector, selector.compounds.size() - 1, element, failures);
}

// The names are views into classAttribute and live no longer than its text. Duplicates are kept.
std::vector<std::string_view> SplitClasses(std::string_view classAttribute)
{
    std::vector<std::string_view> names;
    std::size_t at = 0;
    while (at < classAttribute.size())
    {
        while (at < classAttribute.size() && IsCssBlank(classAttribute[at]))
            ++at;
        const std::size_t start = at;
        while (at < classAttribute.size() && !IsCssBlank(classAttribute[at]))
            ++at;
        if (at > start)
            names.push_back(classAttribute.substr(start, at - start));
    }
    return names;
}

// Compares whole names, case included, so "num" is not found in "number".
bool HasClass(std::string_view classAttribute, std::string_view name)
{
    for (std::string_view candidate : SplitClasses(classAttribute))
    {
        if (candidate == name)
            return true;
    }
    return false;
}
