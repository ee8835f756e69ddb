// How deep the report's tags nest in wxHtml's recursion, and the bound on it.
#pragma once

#include <cstddef>
#include <string>

struct TagNestingLimits
{
    // wxHtml builds, parses and frees a document by recursion on the main thread's 8 MB stack, up
    // to 1.1 KB a level (<a href>, the most measured): 10,000 <font> in a cell overflowed it.
    std::size_t depth = 500;
    // A list lays out each of its items twice, so the layout time doubles with every list nested
    // in an item: 25 levels took 10 s.
    std::size_t listDepth = 8;
    // <pre> parses a copy of what it holds, and an unclosed one is then parsed once more in place,
    // so the time doubles with every unclosed <pre> inside another: 14 levels took 1.3 s.
    std::size_t preDepth = 2;
};

// Drops from html the opening tags that wxHtml 3.2 reaches deeper than the limits, with the
// closing tags that its parser pairs with them, until none is reached deeper. The depth is the
// parser's own: it goes inside a tag when it finds the tag's closing tag, and inside <font>,
// <b>, <td> in a table and the like also when it does not, up to the end of the tag around them.
// Tags without a closing tag go first, since they also push the tags after them a level deeper.
// Returns the number of opening tags dropped; html is neither changed nor copied when it is 0.
std::size_t BoundTagNesting(std::string& html, const TagNestingLimits& limits = {});
