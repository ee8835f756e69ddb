// Selectors: what they are made of, how they are read, what they weigh and what they match.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The element tree as the cascade sees it. The page engine implements it over its own tags; the
// views returned must stay valid while the cascade works on the element.
class StyleElement
{
public:
    virtual ~StyleElement() = default;
    // The tag name as written; compared without regard to ASCII case.
    virtual std::string_view Name() const = 0;
    // The id and class attribute values as written (empty when missing); compared byte for byte.
    virtual std::string_view Id() const = 0;
    virtual std::string_view ClassAttribute() const = 0;
    // The style attribute's text (empty when missing).
    virtual std::string_view StyleAttribute() const = 0;
    // Null for the root.
    virtual const StyleElement* Parent() const = 0;
    // The place among the parent's child elements (text does not count), from 0, and their number.
    virtual std::size_t SiblingIndex() const = 0;
    virtual std::size_t SiblingCount() const = 0;
};

// :nth-child(an+b): the places a*n+b for n = 0, 1, 2, ... counted from 1.
struct NthChild
{
    int a = 0, b = 0;
    bool operator==(const NthChild& other) const { return a == other.a && b == other.b; }
    bool Matches(std::size_t place) const;
};

// One compound such as td.num:first-child: every part present must hold.
struct CompoundSelector
{
    std::string type;  // lower-cased; empty for * or none
    std::string id;
    std::vector<std::string> classes;
    bool firstChild = false, lastChild = false;
    std::vector<NthChild> nthChildren;
};

enum class Combinator { Descendant, Child };

// Compounds from left to right; combinators[i] joins compounds[i] and compounds[i + 1].
struct Selector
{
    std::vector<CompoundSelector> compounds;
    std::vector<Combinator> combinators;
    // Ids, classes and pseudo-classes, types, as CSS 2.1 counts them.
    unsigned ids = 0, classes = 0, types = 0;
};

// The selector list of a rule's prelude; false when any of them uses what is not supported
// (attribute selectors, other pseudo-classes or pseudo-elements, +, ~, escapes, more than 64
// compounds), which drops the whole rule. Type selectors come back lower-cased.
bool ParseSelectorList(std::string_view text, std::vector<Selector>& selectors);

// Whether a specificity is lower than another's: ids, then classes, then types.
bool LowerSpecificity(const Selector& left, const Selector& right);

// Whether compound holds for element, and the whole selector with its combinators.
bool CompoundMatches(const CompoundSelector& compound, const StyleElement& element);
bool SelectorMatches(const Selector& selector, const StyleElement& element);

// Whether a class list (as the attribute writes it, separated by blanks) holds name.
bool HasClass(std::string_view classAttribute, std::string_view name);
// The classes of a class attribute, in order.
std::vector<std::string_view> SplitClasses(std::string_view classAttribute);
