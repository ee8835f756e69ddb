// The pictures on the report's pages: where an <img>'s source is read from, and the HTML parser
// that lays out only the pictures that could be read.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layout/page_styles.h"

#include <wx/html/winpars.h>

// Registers the picture formats that the pages show, PNG, JPEG, GIF and BMP, unless they are
// already: wxWidgets registers none but BMP by itself.
void UsePageImageFormats();

class StyleCascade;
class TableBordersCell;

class PageImages
{
public:
    // templatePath: the template's path in bytes, relative to the working folder or absolute
    // (empty: the working folder's own sources only); charset: the one the template declares, in
    // which its sources are written (Windows-1251 when empty).
    explicit PageImages(const std::string& templatePath = {}, const std::string& charset = {});

    // The bytes of the picture that src names, read and decoded once for all pages. A relative
    // src is read from the template's folder, as a browser opening the template reads it, and
    // where no such file is there, from the working folder. Null when no file could be read or
    // decoded, with one line "Not load image <src>" (src in the template's bytes) in "error.log"
    // the first time.
    std::shared_ptr<const std::string> Find(const wxString& src);

private:
    std::string m_folder;  // empty, or ending in "/"
    std::string m_charset;
    std::map<wxString, std::shared_ptr<const std::string>> m_found;
};

// wxHtml's own sizes for HTML font sizes 1 to 7, in points, which the pages' parsers are
// given: size 3 is ordinary text.
inline constexpr int kPageFontSizes[7] = {7, 8, 10, 12, 16, 22, 30};

// A parser of the report's HTML whose <img> tags show their pictures from images, and leave
// nothing on the page for a picture that could not be read. Its <s>, <strike> and <del> draw a
// line through their text, over whatever else the text is (bold, underlined, a size).
class PageHtmlParser : public wxHtmlWinParser
{
public:
    explicit PageHtmlParser(std::shared_ptr<PageImages> images);
    ~PageHtmlParser() override;

    // The style sheets (GatherStyleSheets) whose rules apply to what it parses from then on, with
    // the style attributes of its tags: what wxHtml can show of each tag's computed style is set
    // as the tag's attributes or the parser's font and colours while the tag's handler runs.
    void SetStyleSheets(const std::vector<std::string>& sheets);

    wxFSFile* OpenURL(wxHtmlURLType type, const wxString& url) const override;
    wxFont* CreateCurrentFont() override;
    // wxHtml takes away the top indent of the blocks that the document starts with, where a
    // table's frame and a margin that a rule asks for stay.
    wxObject* GetProduct() override;

protected:
    void InitParser(const wxString& source) override;
    void AddTag(const wxHtmlTag& tag) override;

private:
    void AddLibraryTag(const wxHtmlTag& tag);
    void AddStyledTag(const wxHtmlTag& tag);
    void InsertPageBreak();
    // After the handler of a cell: what wxHtml's cell has no attribute for.
    void StyleTableCell(const TagStyleElement& element, const ComputedStyle& style);
    // After the handler of a table.
    void StyleTable(const ComputedStyle& style);

    std::shared_ptr<PageImages> m_images;
    std::unique_ptr<StyleCascade> m_cascade;
    bool m_hasSheets = false;
    bool m_styled = false;  // the cascade is asked for the document being parsed
    std::vector<std::unique_ptr<TagStyleElement>> m_openElements;
    std::size_t m_rootsSeen = 0, m_rootCount = 0;
    // The tables being parsed, the innermost last: the font and colour their cells are drawn in
    // outside of what a cell sets, and the borders of their cells.
    struct OpenTable
    {
        wxFont* font;
        wxColour colour;
        bool collapse;
        int stateChanges;  // m_stateChanges where the table starts
        std::unique_ptr<TableBordersCell> borders;
    };
    std::vector<OpenTable> m_openTables;
    int m_stateChanges = 0;  // the open elements whose rules changed the font or colour
    std::vector<std::pair<wxHtmlContainerCell*, int>> m_keptTopIndents;
    bool m_strikethrough = false;
    // wxHtml's own fonts, made once each, and their copies with the line through; the copy keeps
    // wxHtml's font data alive, so that data names the font it was made from.
    struct StruckFont
    {
        wxFont plain;
        std::unique_ptr<wxFont> struck;
    };
    std::vector<StruckFont> m_struckFonts;
};
