// A style sheet's text and a style="..." attribute parsed into rules and declarations.
#pragma once

#include "style/selectors.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One "property: value" pair. The property is lower-cased; the value is the text as written,
// comments removed and blanks around it trimmed, without its "!important".
struct StyleDeclaration
{
    std::string property;
    std::string value;
    bool important = false;
};

// One selector of a rule with the rule's declarations: a group "h1, h2 { ... }" becomes one
// StyleRule per selector, all of the same source order.
struct StyleRule
{
    Selector selector;
    std::vector<StyleDeclaration> declarations;
    std::size_t order = 0;
};

enum class PagePaper { A3, A4, A5, B5, Letter, Legal };

// The margins of @page in millimetres.
struct PageRuleMargins
{
    double top = 0, right = 0, bottom = 0, left = 0;
};

// What @page rules set; a later @page's declaration replaces an earlier one's.
struct PageRule
{
    std::optional<PagePaper> paper;
    std::optional<bool> landscape;
    std::optional<PageRuleMargins> margins;
};

struct StyleSheet
{
    std::vector<StyleRule> rules;
    PageRule page;
    // The source order the next rule gets, so that the text of several <style> elements parsed
    // into one sheet keeps the order of the document.
    std::size_t nextOrder = 0;
};

// Appends the rules of text to sheet, recovering from errors as CSS 2.1 does: a declaration that
// cannot be read is dropped up to the next ";", a rule with a selector this cascade does not
// support is dropped whole, at-rules other than @page are skipped with their blocks, and what an
// unterminated block, string or comment leaves at the end still counts up to there. The markers
// "<!--" and "-->" that old pages wrap style sheets in are ignored. Never fails.
void ParseStyleSheet(std::string_view text, StyleSheet& sheet);

// The declarations of a block's content or of a style="..." attribute, in their order; bad ones
// are left out.
std::vector<StyleDeclaration> ParseDeclarations(std::string_view text);

// The declarations of an @page block applied to page: size (a paper name and/or portrait or
// landscape) and margin (one to four lengths in mm, cm, in, pt or px). Others are ignored.
void ApplyPageDeclarations(const std::vector<StyleDeclaration>& declarations, PageRule& page);
