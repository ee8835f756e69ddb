/*
 * Gives each element its computed style from the rules of the sheets added so far. The first
 * StyleOf after a sheet was added indexes the rules and notes which ids, classes and places they
 * test. StyleOf then builds a key from just those traits, the parent's style, the name and the
 * style attribute, and computes a style only when the key is new. Compute gathers candidate rules
 * from the index, tests and sorts them, and hands their declarations to ComputeStyle in rising
 * precedence.
 */
#include "style/style_cascade.h"

#include "style/css_text.h"

#include <algorithm>

void StyleCascade::AddStyleSheet(std::string_view text)
{
    ParseStyleSheet(text, m_sheet);
    // New rules can match elements already cached and can make further ids, classes or places
    // matter to the key, so the index and the cache are given up together.
    m_indexed = false;
    m_cache.clear();
}

// Files each rule in one bucket only, under a part that a matching element must have, so Compute
// misses no rule and meets none twice. "#x td.num" goes under the class num.
void StyleCascade::BuildIndex()
{
    m_rulesById.clear();
    m_rulesByClass.clear();
    m_rulesByType.clear();
    m_universalRules.clear();
    m_selectorIds.clear();
    m_selectorClasses.clear();
    m_anyFirstChild = m_anyLastChild = false;
    m_nthChildren.clear();
    for (std::size_t i = 0; i < m_sheet.rules.size(); ++i)
    {
        const Selector& selector = m_sheet.rules[i].selector;
        // Compounds further left count as well: for ".a td" the class a must show in the
        // ancestor's key, or two different ancestors would share a style and their cells with
        // them.
        for (const CompoundSelector& compound : selector.compounds)
        {
            if (!compound.id.empty())
                m_selectorIds[compound.id] = true;
            for (const std::string& name : compound.classes)
                m_selectorClasses[name] = true;
            m_anyFirstChild = m_anyFirstChild || compound.firstChild;
            m_anyLastChild = m_anyLastChild || compound.lastChild;
            for (const NthChild& nth : compound.nthChildren)
            {
                if (std::find(m_nthChildren.begin(), m_nthChildren.end(), nth) == m_nthChildren.end())
                    m_nthChildren.push_back(nth);
            }
        }
        // There is a last compound to take, as a selector that was read successfully has at least
        // one.
        const CompoundSelector& rightmost = selector.compounds.back();
        if (!rightmost.id.empty())
            m_rulesById[rightmost.id].push_back(i);
        else if (!rightmost.classes.empty())
            m_rulesByClass[rightmost.classes.front()].push_back(i);
        else if (!rightmost.type.empty())
            m_rulesByType[rightmost.type].push_back(i);
        else
            m_universalRules.push_back(i);
    }
    m_indexed = true;
}

std::string StyleCascade::CacheKey(const StyleElement& element, const ComputedStyle* parentStyle) const
{
    // The parent's style stands for the whole line of ancestors: its own entry's key held
    // everything of them that a selector can test.
    std::string key(reinterpret_cast<const char*>(&parentStyle), sizeof parentStyle);
    key += LowerAscii(element.Name());
    key += '\0';
    if (m_selectorIds.count(std::string(element.Id())) != 0)
        key += element.Id();
    key += '\0';
    std::vector<std::string_view> classes = SplitClasses(element.ClassAttribute());
    // Order and repetition do not affect matching, so "b a" and "a b a" are brought to the same
    // key.
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    for (std::string_view name : classes)
    {
        if (m_selectorClasses.count(std::string(name)) != 0)
        {
            key += name;
            key += ' ';
        }
    }
    key += '\0';
    const std::size_t place = element.SiblingIndex() + 1;
    if (m_anyFirstChild)
        key += place == 1 ? '1' : '0';
    if (m_anyLastChild)
        key += place == element.SiblingCount() ? '1' : '0';
    // One byte for each distinct formula, not the place itself: if 2n+1 is the only test of
    // position, places 1 and 3 can share a style.
    for (const NthChild& nth : m_nthChildren)
        key += nth.Matches(place) ? '1' : '0';
    key += '\0';
    // Last, as the one part that may hold any byte.
    key += element.StyleAttribute();
    return key;
}

ComputedStyle StyleCascade::Compute(const StyleElement& element, const ComputedStyle* parentStyle)
{
    std::vector<std::size_t> candidates = m_universalRules;
    const auto addAll = [&](const std::unordered_map<std::string, std::vector<std::size_t>>& rules,
                            const std::string& name) {
        const auto found = rules.find(name);
        if (found != rules.end())
            candidates.insert(candidates.end(), found->second.begin(), found->second.end());
    };
    if (!element.Id().empty())
        addAll(m_rulesById, std::string(element.Id()));
    std::vector<std::string_view> classes = SplitClasses(element.ClassAttribute());
    std::sort(classes.begin(), classes.end());
    // A class written twice would otherwise bring in its bucket twice.
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    for (std::string_view name : classes)
        addAll(m_rulesByClass, std::string(name));
    addAll(m_rulesByType, LowerAscii(element.Name()));

    std::vector<const StyleRule*> matched;
    for (const std::size_t index : candidates)
    {
        ++m_selectorTests;
        if (SelectorMatches(m_sheet.rules[index].selector, element))
            matched.push_back(&m_sheet.rules[index]);
    }
    // Selectors of one list share an order, but they also carry the same declarations, so a tie
    // between them changes nothing.
    std::stable_sort(matched.begin(), matched.end(), [](const StyleRule* left, const StyleRule* right) {
        if (LowerSpecificity(left->selector, right->selector))
            return true;
        if (LowerSpecificity(right->selector, left->selector))
            return false;
        return left->order < right->order;
    });

    // Must outlive ordered, which points into it.
    const std::vector<StyleDeclaration> inlineDeclarations = ParseDeclarations(element.StyleAttribute());
    std::vector<const StyleDeclaration*> ordered;
    // The normal declarations go in first, then the !important ones, each time with the style
    // attribute after the rules. An !important in a sheet so beats a normal style attribute, but
    // not an !important one there.
    for (const bool important : {false, true})
    {
        for (const StyleRule* rule : matched)
        {
            for (const StyleDeclaration& declaration : rule->declarations)
            {
                if (declaration.important == important)
                    ordered.push_back(&declaration);
            }
        }
        for (const StyleDeclaration& declaration : inlineDeclarations)
        {
            if (declaration.important == important)
                ordered.push_back(&declaration);
        }
    }
    ++m_computations;
    return ComputeStyle(ordered, parentStyle);
}

const ComputedStyle& StyleCascade::StyleOf(const StyleElement& element, const ComputedStyle* parentStyle)
{
    if (!m_indexed)
        BuildIndex();
    std::string key = CacheKey(element, parentStyle);
    const auto found = m_cache.find(key);
    if (found != m_cache.end())
        return *found->second;
    // Each style has its own allocation, so the references handed out, and the parent addresses
    // inside keys, stay good when the map grows.
    auto style = std::make_unique<ComputedStyle>(Compute(element, parentStyle));
    return *m_cache.emplace(std::move(key), std::move(style)).first->second;
}
