// The report's body parsed into wxHtml's cells, with the tags pruned behind the parser and
// the tables noted whose first row is repeated on the pages they go on to.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PageImages;
class wxDC;
class wxHtmlContainerCell;
class wxString;

struct ParsedBody
{
    std::unique_ptr<wxHtmlContainerCell> cells;
    // The tables whose first row is a caption row, inner ones before those around them: every
    // table written in the template, and the table of a QUERY_TABLE block when its first cells
    // come before the first <tr>, which is how the block writes its captions.
    std::vector<wxHtmlContainerCell*> captionedTables;
    // The text of the body's <style> elements in document order (GatherStyleSheets), whose rules
    // apply to the page header and footer too.
    std::vector<std::string> styleSheets;
    // For each place of tablesAt, the table whose cells begin there, when it stands in no other
    // table; nullptr otherwise.
    std::vector<wxHtmlContainerCell*> tablesAt;
};

// The body's cells, made on dc at its pixel and font scales with their words measured; document
// is emptied as soon as the parser holds its copy. dcKeepsWords: dc keeps the words it measures
// itself (the PDF's DC does, to draw them from the layouts it measured); any other dc is measured
// through a TextMeasuringDC. progress, when given, is told the share of the text parsed, 0 to 1,
// every few hundred tags. tablesAt: places in document (in characters, increasing) where the cells
// of tables begin, right after their start tags. std::bad_alloc goes through, with none of the
// cells left behind.
ParsedBody ParseBody(wxDC& dc, double pixelScale, double fontScale, bool dcKeepsWords,
                     std::shared_ptr<PageImages> images, wxString& document,
                     const std::function<void(double)>& progress, const std::vector<std::size_t>& tablesAt = {});
