#include "layout/page_images.h"

#include "settings/log_file.h"
#include "settings/settings_file.h"
#include "text/terminal_text.h"

#include <fstream>
#include <iterator>

#include <wx/datetime.h>
#include <wx/dc.h>
#include <wx/filesys.h>
#include <wx/html/htmlcell.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/strconv.h>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The file path of a source, read as a URL the way a browser reads it: "%xx" is the byte xx, and
// a "file://" URL names the path after it.
std::string PathOfSource(const std::string& source)
{
    std::string_view rest(source);
    if (rest.compare(0, 8, "file:///") == 0)
        rest.remove_prefix(7);
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 && HexDigit(rest[i + 2]) >= 0)
        {
            path.push_back(static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2])));
            i += 2;
        }
        else
            path.push_back(rest[i]);
    }
    return path;
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    if (!IsExistingFile(path))
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool Decodes(const std::string& bytes)
{
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    // wxWidgets says why it could not (under GTK in a box); the caller logs one line of its own.
    wxLogNull quiet;
    wxImage image;
    return image.LoadFile(stream, wxBITMAP_TYPE_ANY) && image.IsOk();
}

}  // namespace

void UsePageImageFormats()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP))
        wxImage::AddHandler(new wxBMPHandler);
}

PageImages::PageImages(const std::string& templatePath, const std::string& charset)
    : m_folder(templatePath.substr(0, templatePath.rfind('/') + 1)), m_charset(charset)
{
    // The conversion back to the template's bytes must be the one the report was decoded with,
    // which takes Windows-1251 for a charset it does not know.
    if (m_charset.empty() || !wxCSConv(m_charset).IsOk())
        m_charset = "windows-1251";
}

std::shared_ptr<const std::string> PageImages::Find(const wxString& src)
{
    const auto known = m_found.find(src);
    if (known != m_found.end())
        return known->second;
    const std::string source = TextInCharset(src, m_charset);
    const std::string path = PathOfSource(source);
    std::string bytes;
    bool read = false;
    if (!path.empty())
    {
        read = path[0] != '/' && !m_folder.empty() && IsExistingFile(m_folder + path) ? ReadFile(m_folder + path, bytes)
                                                                                      : ReadFile(path, bytes);
    }
    std::shared_ptr<const std::string> found;
    if (read && Decodes(bytes))
        found = std::make_shared<const std::string>(std::move(bytes));
    else
        WriteLogLine("Not load image " + source, kErrorLog);
    m_found.emplace(src, found);
    return found;
}

PageHtmlParser::PageHtmlParser(std::shared_ptr<PageImages> images) : m_images(std::move(images)) {}

PageHtmlParser::~PageHtmlParser() = default;

wxFSFile* PageHtmlParser::OpenURL(wxHtmlURLType type, const wxString& url) const
{
    if (type != wxHTML_URL_IMAGE)
        return wxHtmlWinParser::OpenURL(type, url);
    const std::shared_ptr<const std::string> bytes = m_images->Find(url);
    if (!bytes)
        return nullptr;
    // The picture's cell reads the stream before the image tag's handler returns; the bytes stay
    // in m_images for the run.
    return new wxFSFile(new wxMemoryInputStream(bytes->data(), bytes->size()), url, wxString(), wxString(),
                        wxDateTime());
}

wxFont* PageHtmlParser::CreateCurrentFont()
{
    wxFont* const plain = wxHtmlWinParser::CreateCurrentFont();
    if (!m_strikethrough || !plain)
        return plain;
    for (const StruckFont& known : m_struckFonts)
    {
        if (known.plain.GetRefData() == plain->GetRefData())
        {
            GetDC()->SetFont(*known.struck);
            return known.struck.get();
        }
    }
    auto struck = std::make_unique<wxFont>(*plain);
    struck->SetStrikethrough(true);
    m_struckFonts.push_back(StruckFont{*plain, std::move(struck)});
    GetDC()->SetFont(*m_struckFonts.back().struck);
    return m_struckFonts.back().struck.get();
}

void PageHtmlParser::AddTag(const wxHtmlTag& tag)
{
    // wxHtml 3.2 takes <strike> and <del> for <u>, and skips <s>.
    const wxString& name = tag.GetName();
    if (name == L"S" || name == L"STRIKE" || name == L"DEL")
    {
        const bool outer = m_strikethrough;
        m_strikethrough = true;
        GetContainer()->InsertCell(new wxHtmlFontCell(CreateCurrentFont()));
        // A <strike> or <del> left open runs to the end of what holds it, as wxHtml's handler of
        // <u> made it; an <s> left open strikes nothing, as the nesting bound takes it for a tag
        // that wxHtml does not know (and whose content goes on after it, not inside it).
        if (tag.HasEnding() || name != L"S")
            DoParsing(tag.GetBeginIter(), tag.GetEndIter1());
        m_strikethrough = outer;
        GetContainer()->InsertCell(new wxHtmlFontCell(CreateCurrentFont()));
        return;
    }
    // wxHtml's handler would stand GTK's "missing image" icon in the picture's place.
    wxString src;
    if (name == L"IMG" && tag.GetParamAsString(L"SRC", &src) && !m_images->Find(src))
    {
        if (tag.HasEnding())
            DoParsing(tag.GetBeginIter(), tag.GetEndIter1());
        return;
    }
    wxHtmlWinParser::AddTag(tag);
}
