#include "layout/page_images.h"

#include "layout/html_cell_access.h"
#include "layout/table_borders.h"
#include "style/css_text.h"
#include "style/style_cascade.h"
#include "settings/log_file.h"
#include "settings/settings_file.h"
#include "text/terminal_text.h"

#include <cmath>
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
        if (rest[i] == '%' && i + 2 < rest.size() && HexDigitValue(rest[i + 1]) >= 0 && HexDigitValue(rest[i + 2]) >= 0)
        {
            path.push_back(static_cast<char>(HexDigitValue(rest[i + 1]) * 16 + HexDigitValue(rest[i + 2])));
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

// wxHtml's own page break cell is declared inside its m_layout.cpp; this one breaks the same way:
// a break asked for at its place, once, when that place is on the page being cut.
class PageBreakCell : public wxHtmlCell
{
public:
    bool AdjustPagebreak(int* pagebreak, int pageHeight) const override
    {
        if (m_PosY < *pagebreak && m_PosY > *pagebreak - pageHeight)
        {
            *pagebreak = m_PosY;
            return true;
        }
        return false;
    }
    void Draw(wxDC&, int, int, int, int, wxHtmlRenderingInfo&) override {}
};

wxString LengthParam(const StyleLength& length)
{
    return wxString::Format(length.percent ? "%ld%%" : "%ld", std::lround(length.value));
}

bool IsCell(const wxString& name)
{
    return name == L"TD" || name == L"TH";
}

// The tags whose handlers read ALIGN as the alignment of their text.
bool AlignsText(const wxString& name)
{
    return IsCell(name) || name == L"P" || name == L"DIV" || name == L"CENTER" ||
           (name.length() == 2 && name[0] == 'H' && name[1] >= '1' && name[1] <= '6');
}

bool operator==(const TextDecoration& left, const TextDecoration& right)
{
    return left.underline == right.underline && left.lineThrough == right.lineThrough;
}

template <typename Value>
bool Differs(const std::optional<Value>& own, const ComputedStyle* parent, std::optional<Value> ComputedStyle::*member)
{
    return own && (!parent || !(parent->*member) || !(*(parent->*member) == *own));
}

// The tags of a table's grid that have no container of their own.
bool IsGridTag(const wxString& name)
{
    return name == L"TR" || name == L"TBODY" || name == L"THEAD" || name == L"TFOOT";
}

// The tags whose handlers set a font and nothing else.
bool IsFontTag(const wxString& name)
{
    // Asked for every tag of a styled report, most of them cells and rows.
    if (name.length() == 2 && name[0] == 'T')
        return name[1] == 'T';
    static const wchar_t* const tags[] = {L"B",    L"STRONG", L"I",   L"EM",  L"CITE", L"ADDRESS",
                                          L"U",    L"TT",     L"CODE", L"KBD", L"SAMP"};
    for (const wchar_t* tag : tags)
    {
        if (name == tag)
            return true;
    }
    return false;
}

// The tags wxHtml lays out as blocks of their own.
bool IsBlockTag(const wxString& name)
{
    static const wchar_t* const blocks[] = {L"P",  L"DIV", L"CENTER", L"BLOCKQUOTE", L"PRE", L"UL", L"OL",
                                            L"DL", L"H1",  L"H2",     L"H3",         L"H4",  L"H5", L"H6"};
    for (const wchar_t* block : blocks)
    {
        if (name == block)
            return true;
    }
    return false;
}

// wxHtml's DIV handler makes these two breaks itself from the style attribute's whole text.
bool LibraryBreaksDiv(const wxHtmlTag& tag)
{
    wxString style;
    return tag.GetName() == L"DIV" && tag.GetParamAsString(L"STYLE", &style) &&
           (style.IsSameAs(L"PAGE-BREAK-BEFORE:ALWAYS", false) || style.IsSameAs(L"PAGE-BREAK-INSIDE:AVOID", false));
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

void PageHtmlParser::SetStyleSheets(const std::vector<std::string>& sheets)
{
    m_cascade = std::make_unique<StyleCascade>();
    m_cascade->AddStyleSheet(kTagsOwnLook);
    for (const std::string& sheet : sheets)
        m_cascade->AddStyleSheet(sheet);
    m_hasSheets = !sheets.empty();
}

wxObject* PageHtmlParser::GetProduct()
{
    wxObject* const product = wxHtmlWinParser::GetProduct();
    for (const auto& [container, indent] : m_keptTopIndents)
        container->SetIndent(indent, wxHTML_INDENT_TOP);
    m_keptTopIndents.clear();
    return product;
}

void PageHtmlParser::InitParser(const wxString& source)
{
    wxHtmlWinParser::InitParser(source);
    m_openElements.clear();
    m_openTables.clear();
    m_stateChanges = 0;
    m_keptTopIndents.clear();
    m_rootsSeen = m_rootCount = 0;
    if (!m_cascade)
        SetStyleSheets({});
    m_styled = m_hasSheets || MayHoldStyles(source);
}

namespace {

// Whether the tag is a block that stands in a table outside any of its cells, as a <div> between
// <table> and <tr> does: the handlers of blocks close the container that the table handler keeps
// open for the table, and closing past the document's root crashed wxHtml.
bool StraysInTable(const wxHtmlTag& tag)
{
    const wxString& own = tag.GetName();
    if (!(IsBlockTag(own) || own == L"LI" || own == L"DT" || own == L"DD" || own == L"HR" || own == L"MAP"))
        return false;
    for (const wxHtmlTag* parent = tag.GetParent(); parent; parent = parent->GetParent())
    {
        const wxString& name = parent->GetName();
        if (IsCell(name))
            return false;
        if (name == L"TABLE" || IsGridTag(name))
            return true;
    }
    return false;
}

}  // namespace

void PageHtmlParser::AddTag(const wxHtmlTag& tag)
{
    // A block astray in a table is read as its content alone.
    if (StraysInTable(tag))
    {
        if (tag.HasEnding())
            DoParsing(tag.GetBeginIter(), tag.GetEndIter1());
        return;
    }
    if (m_styled)
        AddStyledTag(tag);
    else
        AddLibraryTag(tag);
}

void PageHtmlParser::InsertPageBreak()
{
    CloseContainer();
    OpenContainer()->InsertCell(new PageBreakCell);
    CloseContainer();
    OpenContainer();
}

void PageHtmlParser::AddStyledTag(const wxHtmlTag& tag)
{
    TagStyleElement* const parent = m_openElements.empty() ? nullptr : m_openElements.back().get();
    m_openElements.push_back(std::make_unique<TagStyleElement>(*GetSource(), tag, parent, m_rootsSeen, m_rootCount));
    TagStyleElement& element = *m_openElements.back();
    const ComputedStyle* const parentStyle = parent ? parent->computed : nullptr;
    const ComputedStyle& style = m_cascade->StyleOf(element, parentStyle);
    element.computed = &style;
    if (style.displayNone.value_or(false))
    {
        m_openElements.pop_back();
        return;
    }
    const wxString& name = tag.GetName();
    const bool cell = IsCell(name);
    const bool table = name == L"TABLE";
    // A row has no cell of its own: what it sets is drawn by its cells.
    const bool inGrid = !m_openTables.empty() && IsGridTag(name);
    if (style.textAlign && AlignsText(name))
    {
        static const wchar_t* const aligns[] = {L"LEFT", L"RIGHT", L"CENTER", L"JUSTIFY"};
        SetTagParam(tag, L"ALIGN", aligns[int(*style.textAlign)]);
    }
    if (style.width && (cell || table))
        SetTagParam(tag, L"WIDTH", LengthParam(*style.width));
    if (style.noWrap.value_or(false) && cell)
        SetTagParam(tag, L"NOWRAP", wxString());
    if (style.verticalAlign && (cell || name == L"TR"))
    {
        static const wchar_t* const valigns[] = {L"TOP", L"MIDDLE", L"BOTTOM", L"TOP"};
        SetTagParam(tag, L"VALIGN", valigns[int(*style.verticalAlign)]);
    }
    if (table && style.borderCollapse.value_or(false))
        SetTagParam(tag, L"CELLSPACING", L"0");

    if (style.pageBreakBefore.value_or(false) && !LibraryBreaksDiv(tag))
        InsertPageBreak();

    // A block with margins or kept whole gets a container of its own around it.
    wxHtmlContainerCell* block = nullptr;
    const double pixelScale = GetPixelScale();
    if ((style.marginTop || style.marginBottom || (style.pageBreakInsideAvoid.value_or(false) && !LibraryBreaksDiv(tag))) &&
        IsBlockTag(name))
    {
        CloseContainer();
        block = OpenContainer();
        if (style.marginTop && !style.marginTop->percent)
        {
            const int top = std::max(0, int(std::lround(style.marginTop->value * pixelScale)));
            block->SetIndent(top, wxHTML_INDENT_TOP);
            m_keptTopIndents.emplace_back(block, top);
        }
        if (style.marginBottom && !style.marginBottom->percent)
            block->SetIndent(std::max(0, int(std::lround(style.marginBottom->value * pixelScale))), wxHTML_INDENT_BOTTOM);
        if (style.pageBreakInsideAvoid.value_or(false))
            block->SetCanLiveOnPagebreak(false);
        OpenContainer();
    }

    const wxColour oldColour = GetActualColor();
    const int oldSize = GetFontSize(), oldBold = GetFontBold(), oldItalic = GetFontItalic();
    const int oldUnderlined = GetFontUnderlined(), oldFixed = GetFontFixed();
    const wxString oldFace = GetFontFace();
    const bool oldStrikethrough = m_strikethrough;
    bool fontChanged = false, colourChanged = false;
    if (Differs(style.color, parentStyle, &ComputedStyle::color) && !style.color->transparent)
    {
        colourChanged = true;
        const wxColour colour(style.color->red, style.color->green, style.color->blue);
        SetActualColor(colour);
    }
    if (Differs(style.fontSizePx, parentStyle, &ComputedStyle::fontSizePx))
    {
        SetFontSize(WxHtmlFontSize(*style.fontSizePx));
        fontChanged = true;
    }
    if (Differs(style.fontWeight, parentStyle, &ComputedStyle::fontWeight))
    {
        SetFontBold(*style.fontWeight >= 600);
        fontChanged = true;
    }
    if (Differs(style.fontStyle, parentStyle, &ComputedStyle::fontStyle))
    {
        SetFontItalic(*style.fontStyle != FontStyle::Normal);
        fontChanged = true;
    }
    if (Differs(style.textDecoration, parentStyle, &ComputedStyle::textDecoration))
    {
        SetFontUnderlined(style.textDecoration->underline);
        m_strikethrough = style.textDecoration->lineThrough;
        fontChanged = true;
    }
    if (Differs(style.fontFamily, parentStyle, &ComputedStyle::fontFamily) && !style.fontFamily->empty())
    {
        const std::string& family = style.fontFamily->front();
        const bool fixed = family == "monospace";
        SetFontFixed(fixed);
        if (!fixed && family != "serif" && family != "sans-serif")
            SetFontFace(wxString::FromUTF8(family));
        fontChanged = true;
    }
    if (fontChanged || colourChanged)
        ++m_stateChanges;
    // Inside a table, what precedes a cell's handler lands after the table: a cell draws its
    // font and colour inside itself (StyleTableCell).
    const bool drawsHere = !cell && !inGrid;
    if (colourChanged && drawsHere)
        GetContainer()->InsertCell(new wxHtmlColourCell(GetActualColor()));
    if (fontChanged && drawsHere)
        GetContainer()->InsertCell(new wxHtmlFontCell(CreateCurrentFont()));
    else if (fontChanged)
        CreateCurrentFont();  // the font the cell's words are measured in
    if (table)
        m_openTables.push_back(
            OpenTable{CreateCurrentFont(), GetActualColor(), style.borderCollapse.value_or(false), m_stateChanges, nullptr});

    wxString href;
    if (name == L"A" && colourChanged && tag.GetParamAsString(L"HREF", &href))
    {
        // The link handler sets the link colour, then what the tag's own style attribute says.
        SetTagParam(tag, L"STYLE", wxString::Format(L"color: #%02X%02X%02X", style.color->red, style.color->green,
                                                    style.color->blue));
    }
    if (IsFontTag(name))
    {
        // The rules, the tags' own look among them, have set the font.
        if (tag.HasEnding())
            DoParsing(tag.GetBeginIter(), tag.GetEndIter1());
    }
    else if (name == L"TH" && style.fontWeight.value_or(700) < 600)
    {
        SetTagName(tag, L"TD");
        AddLibraryTag(tag);
        SetTagName(tag, L"TH");
    }
    else
        AddLibraryTag(tag);

    if (cell)
        StyleTableCell(element, style);
    if (table)
    {
        StyleTable(style);
        m_openTables.pop_back();
    }

    if (fontChanged)
    {
        SetFontSize(oldSize);
        SetFontBold(oldBold);
        SetFontItalic(oldItalic);
        SetFontUnderlined(oldUnderlined);
        SetFontFixed(oldFixed);
        SetFontFace(oldFace);
        m_strikethrough = oldStrikethrough;
        if (drawsHere)
            GetContainer()->InsertCell(new wxHtmlFontCell(CreateCurrentFont()));
        else
            CreateCurrentFont();
    }
    if (colourChanged)
    {
        SetActualColor(oldColour);
        if (drawsHere)
            GetContainer()->InsertCell(new wxHtmlColourCell(oldColour));
    }
    if (fontChanged || colourChanged)
        --m_stateChanges;
    if (block)
    {
        SetContainer(block);
        CloseContainer();
        OpenContainer();
    }
    if (style.pageBreakAfter.value_or(false))
        InsertPageBreak();
    m_openElements.pop_back();
}

namespace {

// The cell that wxHtml's handler of a table's cell has just added: the last child of the table,
// which is the first child of the container that the handler leaves current.
wxHtmlContainerCell* LastTableCell(wxHtmlContainerCell* current)
{
    wxHtmlCell* const table = current ? current->GetFirstChild() : nullptr;
    if (!table || !IsHtmlTable(*table))
        return nullptr;
    return dynamic_cast<wxHtmlContainerCell*>(ContainerAccess::LastChild(static_cast<wxHtmlContainerCell&>(*table)));
}

// Puts cell first among the children of container.
void InsertFirst(wxHtmlContainerCell& container, wxHtmlCell* cell)
{
    wxHtmlCell*& first = ContainerAccess::FirstChild(container);
    if (!first)
    {
        container.InsertCell(cell);
        return;
    }
    cell->SetParent(&container);
    cell->SetNext(first);
    first = cell;
}

int PixelsOf(const std::optional<StyleLength>& length, double pixelScale, int otherwise)
{
    if (!length || length->percent)
        return otherwise;
    return std::max(0, int(std::lround(length->value * pixelScale)));
}

}  // namespace

void PageHtmlParser::StyleTableCell(const TagStyleElement& element, const ComputedStyle& style)
{
    wxHtmlContainerCell* const box = m_openTables.empty() ? nullptr : LastTableCell(GetContainer());
    if (!box)
        return;
    OpenTable& table = m_openTables.back();

    // A row's background is drawn behind its cells, as the cells' own.
    const TagStyleElement* const row = dynamic_cast<const TagStyleElement*>(element.Parent());
    const ComputedStyle* const rowStyle = row && row->Tag().GetName() == L"TR" ? row->computed : nullptr;
    const std::optional<StyleColour>& background =
        style.backgroundColor ? style.backgroundColor : rowStyle ? rowStyle->backgroundColor : style.backgroundColor;
    if (background && !background->transparent)
        box->SetBackgroundColour(wxColour(background->red, background->green, background->blue));

    // Only a row's or the cell's own rule changes the font or colour from the table's.
    wxFont* const font = m_stateChanges != table.stateChanges ? CreateCurrentFont() : table.font;
    const wxColour colour = m_stateChanges != table.stateChanges ? GetActualColor() : table.colour;
    if (font != table.font || colour != table.colour)
    {
        InsertFirst(*box, new wxHtmlFontCell(font));
        InsertFirst(*box, new wxHtmlColourCell(colour));
        box->InsertCell(new wxHtmlColourCell(table.colour));
        box->InsertCell(new wxHtmlFontCell(table.font));
        GetDC()->SetFont(*font);
    }

    const double pixelScale = GetPixelScale();
    const BoxBorders borders = BordersInPixels(style, pixelScale);
    const bool hasPadding = style.paddingTop || style.paddingRight || style.paddingBottom || style.paddingLeft;
    if (!hasPadding && !borders.Any())
        return;
    // In the collapsed model the cell to the right and the one below draw the line between.
    const int shareOfRight = table.collapse ? borders.right.width / 2 : borders.right.width;
    const int shareOfBottom = table.collapse ? borders.bottom.width / 2 : borders.bottom.width;
    box->SetIndent(PixelsOf(style.paddingTop, pixelScale, box->GetIndent(wxHTML_INDENT_TOP)) + borders.top.width,
                   wxHTML_INDENT_TOP);
    box->SetIndent(PixelsOf(style.paddingRight, pixelScale, box->GetIndent(wxHTML_INDENT_RIGHT)) + shareOfRight,
                   wxHTML_INDENT_RIGHT);
    box->SetIndent(PixelsOf(style.paddingBottom, pixelScale, box->GetIndent(wxHTML_INDENT_BOTTOM)) + shareOfBottom,
                   wxHTML_INDENT_BOTTOM);
    box->SetIndent(PixelsOf(style.paddingLeft, pixelScale, box->GetIndent(wxHTML_INDENT_LEFT)) + borders.left.width,
                   wxHTML_INDENT_LEFT);
    if (!borders.Any())
        return;
    if (!table.borders)
        table.borders = std::make_unique<TableBordersCell>(table.collapse);
    table.borders->AddCell(box, borders);
}

void PageHtmlParser::StyleTable(const ComputedStyle& style)
{
    OpenTable& open = m_openTables.back();
    // wxHtml's handler has closed the table's own container, the last child of the current one,
    // whose first child is the table.
    wxHtmlContainerCell* const current = GetContainer();
    auto* const wrapper = current ? dynamic_cast<wxHtmlContainerCell*>(ContainerAccess::LastChild(*current)) : nullptr;
    wxHtmlCell* const table = wrapper ? wrapper->GetFirstChild() : nullptr;
    if (!table || !IsHtmlTable(*table))
        return;
    auto& tableBox = static_cast<wxHtmlContainerCell&>(*table);
    if (style.backgroundColor && !style.backgroundColor->transparent)
        tableBox.SetBackgroundColour(
            wxColour(style.backgroundColor->red, style.backgroundColor->green, style.backgroundColor->blue));
    const double pixelScale = GetPixelScale();
    const BoxBorders borders = BordersInPixels(style, pixelScale);
    const bool outside = !open.collapse;
    const int top = PixelsOf(style.marginTop, pixelScale, 0) + (outside ? borders.top.width : 0);
    wrapper->SetIndent(top, wxHTML_INDENT_TOP);
    if (top > 0)
        m_keptTopIndents.emplace_back(wrapper, top);
    wrapper->SetIndent(PixelsOf(style.marginBottom, pixelScale, 0) + (outside ? borders.bottom.width : 0),
                       wxHTML_INDENT_BOTTOM);
    if (outside)
    {
        wrapper->SetIndent(borders.left.width, wxHTML_INDENT_LEFT);
        wrapper->SetIndent(borders.right.width, wxHTML_INDENT_RIGHT);
    }
    if (style.pageBreakInsideAvoid.value_or(false))
        wrapper->SetCanLiveOnPagebreak(false);
    if (!open.borders && !borders.Any())
        return;
    if (!open.borders)
        open.borders = std::make_unique<TableBordersCell>(open.collapse);
    open.borders->SetTable(&tableBox, borders);
    // Right after the table, so that it draws over the table's cells and lies on its line.
    TableBordersCell* const overlay = open.borders.release();
    overlay->SetParent(wrapper);
    overlay->SetNext(table->GetNext());
    table->SetNext(overlay);
    if (ContainerAccess::LastChild(*wrapper) == table)
        ContainerAccess::LastChild(*wrapper) = overlay;
}

void PageHtmlParser::AddLibraryTag(const wxHtmlTag& tag)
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
