// The cascade of a document's style sheets: the computed style of each element, matched through
// an index of the rules and kept in a cache shared by elements that cannot differ.
#pragma once

#include "style/computed_style.h"
#include "style/selectors.h"
#include "style/style_sheet.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// How the page engine uses it: AddStyleSheet with the text of every <style> element in document
// order, then StyleOf for each element from the root down, passing what StyleOf gave for its
// parent. Elements of the same name, relevant id and classes, style attribute and sibling
// position (as far as the rules' pseudo-classes tell positions apart) under the same parent
// style share one ComputedStyle, computed once.
class StyleCascade
{
public:
    // A sheet added after the first StyleOf empties the cache: the styles StyleOf gave before
    // are then no longer valid.
    void AddStyleSheet(std::string_view text);

    const StyleSheet& Sheet() const { return m_sheet; }
    const PageRule& Page() const { return m_sheet.page; }

    // The computed style of element. parentStyle is the result of StyleOf for element.Parent(),
    // null for the root; the reference stays valid while the cascade does and no sheet is added.
    const ComputedStyle& StyleOf(const StyleElement& element, const ComputedStyle* parentStyle);

    // How many styles were computed (the cache's misses) and how many selectors were tested
    // against an element, for the tests of the cache and the index.
    std::size_t Computations() const { return m_computations; }
    std::size_t SelectorTests() const { return m_selectorTests; }

private:
    void BuildIndex();
    std::string CacheKey(const StyleElement& element, const ComputedStyle* parentStyle) const;
    ComputedStyle Compute(const StyleElement& element, const ComputedStyle* parentStyle);

    StyleSheet m_sheet;
    bool m_indexed = false;
    // Rules by the id, else the first class, else the type of their rightmost compound.
    std::unordered_map<std::string, std::vector<std::size_t>> m_rulesById, m_rulesByClass, m_rulesByType;
    std::vector<std::size_t> m_universalRules;
    // The ids and classes some selector names; others cannot change a style.
    std::unordered_map<std::string, bool> m_selectorIds, m_selectorClasses;
    bool m_anyFirstChild = false, m_anyLastChild = false;
    std::vector<NthChild> m_nthChildren;

    std::unordered_map<std::string, std::unique_ptr<ComputedStyle>> m_cache;
    std::size_t m_computations = 0;
    std::size_t m_selectorTests = 0;
};
