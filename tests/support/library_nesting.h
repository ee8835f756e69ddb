// How deep wxHtml's own parser nests a document, counted as TagNestingLimits counts it: the
// oracle that layout/tag_nesting.cpp is compared with.
#pragma once

#include "layout/tag_nesting.h"

#include <cstddef>

#include <wx/string.h>

class wxDC;

struct LibraryNesting
{
    // The most calls of the parser's AddTag inside each other, or the most levels of its tag
    // tree (a tag with a closing tag, counting itself), whichever is more. Not counted: the tags
    // that a <pre>'s handler writes into the copy of its content that it parses, a <br> for each
    // line break and a <> for a '<' at the end. The bound reads the content in place, where they
    // are text, and so takes a <pre> whose deepest tag holds a line break for one level less than
    // the library parses.
    std::size_t depth = 0;
    // The most <ul> and <ol> among the tags whose AddTag is running, counting the one added.
    std::size_t lists = 0;
    // The same for <pre>.
    std::size_t pres = 0;
    // The tree of a <pre>'s copy is not the tree of its content in place: the copy has a tags
    // cache of its own, which pairs no tag with a closing tag after the <pre> and finds a
    // <script> that in place another's search for its closing tag went over; and a tag written
    // into it that the cache does not hold, a <br> after a <script> there, has the rest of the
    // content inside it. The bound reads the content in place and misses any level that the
    // library parses only in the copy: "<pre><title>", 3000 <b> and "</pre></title>" reach
    // 3001 in the library and 2 in the bound; "<pre><script>", 3000 "x\n" and "</ SCRIPT >"
    // reach 3000 and 1. With 100,000 <b> or line breaks a -o run ends with SIGSEGV.
    bool preCopyDiffers = false;
    // A copy of a <pre>'s content was not as this oracle expects the library's handler to write
    // it: the counts cannot be trusted.
    bool copyUnlikeLibrary = false;
};

// Parses html with wxHtmlWinParser and every tag handler of the library on dc, and counts. A
// document nested as deep as the counts is within limits equal to them and beyond any smaller.
// wx must be running with a display: the handlers make fonts.
LibraryNesting NestingInLibrary(const wxString& html, wxDC& dc);

// Each depth that wxHtml reaches, beside the limit of the bound that counts it.
struct NestingMeasure
{
    const char* name;
    std::size_t LibraryNesting::*reached;
    std::size_t TagNestingLimits::*limit;
};

inline constexpr NestingMeasure kNestingMeasures[] = {
    {"depth", &LibraryNesting::depth, &TagNestingLimits::depth},
    {"lists", &LibraryNesting::lists, &TagNestingLimits::listDepth},
    {"pre", &LibraryNesting::pres, &TagNestingLimits::preDepth},
};
