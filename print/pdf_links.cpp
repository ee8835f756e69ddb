#include "print/pdf_links.h"

#include "layout/page_links.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <wx/dc.h>

namespace {

// A quoted string of cairo's tag attributes, in which a quote and a backslash are escaped.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
    {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

void AppendHexByte(std::string& text, unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
}

// cairo 1.16 writes a URI into the PDF between parentheses as it is: an unbalanced parenthesis
// or a backslash would end or escape the string there. They, blanks, controls and the bytes of
// non-ASCII characters (in UTF-8) are percent-encoded, as a URI carries them anyway.
std::string PdfSafeUri(const wxString& href)
{
    const wxScopedCharBuffer utf8 = href.utf8_str();
    std::string uri;
    for (std::size_t i = 0; i < utf8.length(); ++i)
    {
        const auto byte = static_cast<unsigned char>(utf8.data()[i]);
        if (byte <= ' ' || byte >= 0x7f || byte == '(' || byte == ')' || byte == '\\')
        {
            uri += '%';
            AppendHexByte(uri, byte);
        }
        else
            uri += static_cast<char>(byte);
    }
    return uri;
}

// cairo 1.16 writes a destination's name into the document's name tree as it is, and the link's
// copy of it as UTF-16 when it holds anything but plain ASCII, so that the two no longer match:
// letters, digits, '-', '.' and '_' stay, and every other byte of the name (in UTF-8) is written
// as '~' and its two hexadecimal digits. Names of the kept bytes only are those of the template.
std::string DestinationName(const wxString& anchor)
{
    const wxScopedCharBuffer utf8 = anchor.utf8_str();
    std::string name;
    for (std::size_t i = 0; i < utf8.length(); ++i)
    {
        const auto byte = static_cast<unsigned char>(utf8.data()[i]);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_')
            name += static_cast<char>(byte);
        else
        {
            name += '~';
            AppendHexByte(name, byte);
        }
    }
    return name;
}

// Points in the PDF from its top left corner, as cairo's tag attributes take them; numbers with a
// point whatever the locale, as cairo reads them.
std::string Number(double value)
{
    return wxString::FromCDouble(value, 2).ToStdString();
}

}  // namespace

void MarkPdfLinks(wxDC& dc, const PageLinkMarks& marks)
{
    auto* const cairo = static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext());
    if (!cairo || cairo_surface_get_type(cairo_get_target(cairo)) != CAIRO_SURFACE_TYPE_PDF)
        return;
    // The DC draws in device pixels through cairo's matrix, which turns them into the page's
    // points (and turns a landscape page).
    const auto toPage = [cairo](double& x, double& y) { cairo_user_to_device(cairo, &x, &y); };
    for (const PageAnchorPlace& anchor : marks.anchors)
    {
        double x = anchor.at.x, y = anchor.at.y;
        toPage(x, y);
        const std::string attributes =
            "name=" + Quoted(DestinationName(anchor.name)) + " x=" + Number(x) + " y=" + Number(y);
        cairo_tag_begin(cairo, CAIRO_TAG_DEST, attributes.c_str());
        cairo_tag_end(cairo, CAIRO_TAG_DEST);
    }
    for (const PageLinkArea& link : marks.links)
    {
        double x1 = link.area.GetLeft(), y1 = link.area.GetTop();
        double x2 = link.area.GetRight() + 1, y2 = link.area.GetBottom() + 1;
        toPage(x1, y1);
        toPage(x2, y2);
        const std::string rect = " rect=[" + Number(std::min(x1, x2)) + " " + Number(std::min(y1, y2)) + " " +
                                 Number(std::abs(x2 - x1)) + " " + Number(std::abs(y2 - y1)) + "]";
        const wxString& target = link.target;
        const std::string attributes = target.StartsWith("#")
                                           ? "dest=" + Quoted(DestinationName(target.Mid(1))) + rect
                                           : "uri=" + Quoted(PdfSafeUri(target)) + rect;
        cairo_tag_begin(cairo, CAIRO_TAG_LINK, attributes.c_str());
        cairo_tag_end(cairo, CAIRO_TAG_LINK);
    }
}
