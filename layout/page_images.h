// The pictures on the report's pages: where an <img>'s source is read from, and the HTML parser
// that lays out only the pictures that could be read.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <wx/html/winpars.h>

// Registers the picture formats that the pages show, PNG, JPEG, GIF and BMP, unless they are
// already: wxWidgets registers none but BMP by itself.
void UsePageImageFormats();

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
// nothing on the page for a picture that could not be read.
class PageHtmlParser : public wxHtmlWinParser
{
public:
    explicit PageHtmlParser(std::shared_ptr<PageImages> images);

    wxFSFile* OpenURL(wxHtmlURLType type, const wxString& url) const override;

protected:
    void AddTag(const wxHtmlTag& tag) override;

private:
    std::shared_ptr<PageImages> m_images;
};
