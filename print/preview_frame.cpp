#include "print/preview_frame.h"

#include "print/layout_warnings.h"
#include "print/report_printout.h"

#include <gtk/gtk.h>

#include <algorithm>

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

namespace {

// The bar of the classic preview window: print, the four page buttons, go to page, the zoom
// choice and close. wxWidgets' page-number field and zoom buttons would make it wider than the
// window, which wxWidgets then widens to fit.
class ReportPreviewControlBar : public wxPreviewControlBar
{
public:
    ReportPreviewControlBar(wxPrintPreviewBase* preview, long buttons, wxWindow* parent)
        : wxPreviewControlBar(preview, buttons & ~wxPREVIEW_GOTO, parent)
    {
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AskForPage(); }, wxID_PREVIEW_GOTO);
    }

    void CreateButtons() override
    {
        wxPreviewControlBar::CreateButtons();
        if (!GetSizer())
            return;
        RemoveButton(wxID_PREVIEW_ZOOM_IN);
        RemoveButton(wxID_PREVIEW_ZOOM_OUT);
        LabelPrintButton();
        AddGotoButton();
    }

    // The bar's buttons ask the preview they are given for its pages.
    void UsePreview(wxPrintPreviewBase* preview) { m_printPreview = preview; }

    // Beside the go-to-page button, away from the close button.
    void AddRefreshButton()
    {
        // An icon with its name in the tooltip, as the page buttons have: a named button widened
        // the bar, and with it the window, past its 650 pixels.
        auto* button = new wxBitmapButton(this, wxID_REFRESH, wxArtProvider::GetBitmap(wxART_REFRESH, wxART_BUTTON));
        button->SetToolTip(wxGetTranslation("Refresh"));
        InsertAfter(wxID_PREVIEW_GOTO, button);
    }

private:
    void RemoveButton(int id)
    {
        if (wxWindow* button = FindWindow(id))
        {
            GetSizer()->Detach(button);
            button->Destroy();
        }
    }

    // wxWidgets shows an icon only; the button is named, with its access key, like the others.
    void LabelPrintButton()
    {
        wxWindow* icon = FindWindow(wxID_PREVIEW_PRINT);
        if (!icon)
            return;
        auto* button = new wxButton(this, wxID_PREVIEW_PRINT, wxGetTranslation("&Print..."), wxDefaultPosition,
                                    wxDefaultSize, wxBU_EXACTFIT);
        GetSizer()->Replace(icon, button);
        icon->Destroy();
    }

    void AddGotoButton()
    {
        InsertAfter(wxID_PREVIEW_LAST, new wxButton(this, wxID_PREVIEW_GOTO, wxGetTranslation("&Goto..."),
                                                   wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
    }

    // Into the bar right after the window of the id, or at its end.
    void InsertAfter(int id, wxWindow* button)
    {
        wxWindow* const before = FindWindow(id);
        int index = 0;
        for (const wxSizerItem* item : GetSizer()->GetChildren())
        {
            ++index;
            if (item->GetWindow() == before)
                break;
        }
        GetSizer()->Insert(index, button, wxSizerFlags().Border(wxLEFT | wxTOP | wxBOTTOM).Center());
    }

    void AskForPage()
    {
        wxPrintPreviewBase* preview = GetPrintPreview();
        if (!preview || preview->GetMinPage() <= 0)
            return;
        const int first = preview->GetMinPage();
        const int last = preview->GetMaxPage();
        wxTextEntryDialog dialog(this,
                                 wxString::Format(wxGetTranslation("Enter a page number between %d and %d:"),
                                                  first, last),
                                 wxGetTranslation("Goto Page"),
                                 wxString::Format("%d", preview->GetCurrentPage()));
        // Labels of our own: the stock buttons show GTK's English ones.
        if (wxWindow* ok = dialog.FindWindow(wxID_OK))
            ok->SetLabel(wxGetTranslation("OK"));
        if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL))
            cancel->SetLabel(wxGetTranslation("Cancel"));
        if (dialog.ShowModal() != wxID_OK)
            return;
        long page = 0;
        if (dialog.GetValue().ToLong(&page) && page >= first && page <= last)
            preview->SetCurrentPage(int(page));
    }
};

}  // namespace

ReportPreviewFrame::ReportPreviewFrame(wxPrintPreview* preview, const wxString& title, std::function<bool()> remake)
    : wxPreviewFrame(preview, nullptr, title, wxPoint(100, 100), wxSize(650, 500)), m_remake(std::move(remake))
{
    if (!m_remake)
        return;
    // Whatever has the focus, the page or a button of the bar.
    wxAcceleratorEntry refresh(wxACCEL_NORMAL, WXK_F5, wxID_REFRESH);
    SetAcceleratorTable(wxAcceleratorTable(1, &refresh));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { RemakeReport(); }, wxID_REFRESH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemakeReport(); }, wxID_REFRESH);
}

void ReportPreviewFrame::Initialize()
{
    wxPreviewFrame::Initialize();
    // Bound handlers come before the canvas's own, which turns pages only with Ctrl held and
    // leaves the plain keys to the scrolling, which stops at the end of the page.
    m_previewCanvas->Bind(wxEVT_CHAR, &ReportPreviewFrame::OnPageKey, this);
    KeepRoomForThePage();
    // wxWidgets leaves the focus on the control bar; the page itself takes Return (print), the
    // page keys and the zoom keys.
    m_previewCanvas->SetFocus();
}

// wxWidgets lets the window shrink to its control bar and status line, with no page left. A
// window manager lets the user drag it down so far, and a page of 1 to about 40 pixels, less
// than its scroll bar's least height (46 with Adwaita), had GTK complain on stderr at every size:
// "gtk_box_gadget_distribute: assertion 'size >= 0' failed in GtkScrollbar".
void ReportPreviewFrame::KeepRoomForThePage()
{
    int scrollBarHeight = 0;
    if (GTK_IS_SCROLLED_WINDOW(m_previewCanvas->GetHandle()))
        if (GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(m_previewCanvas->GetHandle())))
            gtk_widget_get_preferred_height(bar, &scrollBarHeight, nullptr);
    SetSizeHints(ClientToWindowSize(m_controlBar->GetBestSize() + wxSize(0, scrollBarHeight)));
}

void ReportPreviewFrame::OnPageKey(wxKeyEvent& event)
{
    if (event.GetModifiers() != wxMOD_NONE || !m_controlBar)
    {
        event.Skip();
        return;
    }
    const int position = m_previewCanvas->GetScrollPos(wxVERTICAL);
    const bool atTop = position <= 0;
    const bool atBottom = position + m_previewCanvas->GetScrollThumb(wxVERTICAL) >=
                          m_previewCanvas->GetScrollRange(wxVERTICAL);
    switch (event.GetKeyCode())
    {
    case WXK_PAGEDOWN:
        if (atBottom && m_printPreview->GetCurrentPage() < m_printPreview->GetMaxPage())
            TurnPage(true);
        else
            event.Skip();
        break;
    case WXK_PAGEUP:
        if (atTop && m_printPreview->GetCurrentPage() > m_printPreview->GetMinPage())
            TurnPage(false);
        else
            event.Skip();
        break;
    case WXK_HOME:
        m_controlBar->OnFirst();
        break;
    case WXK_END:
        m_controlBar->OnLast();
        break;
    default:
        event.Skip();
    }
}

// The next page is shown from its top, the previous one from its bottom, so that the keys read
// the report on as one column.
void ReportPreviewFrame::TurnPage(bool forward)
{
    if (forward)
        m_controlBar->OnNext();
    else
        m_controlBar->OnPrevious();
    // GTK's scroll bar stops the position at the last one that still fills the window.
    m_previewCanvas->Scroll(m_previewCanvas->GetScrollPos(wxHORIZONTAL),
                            forward ? 0 : m_previewCanvas->GetScrollRange(wxVERTICAL));
}

void ReportPreviewFrame::CreateControlBar()
{
    long buttons = wxPREVIEW_DEFAULT;
    if (m_printPreview->GetPrintoutForPrinting())
        buttons |= wxPREVIEW_PRINT;
    auto* bar = new ReportPreviewControlBar(m_printPreview, buttons, this);
    m_controlBar = bar;
    m_controlBar->CreateButtons();
    if (m_remake && bar->GetSizer())
        bar->AddRefreshButton();
}

void ReportPreviewFrame::RemakeReport()
{
    // The statement's wait window runs an event loop of its own, where F5 may come again.
    if (m_remaking)
        return;
    m_remaking = true;
    const bool remade = m_remake();
    m_remaking = false;
    if (remade)
        HideRefreshFailedBar(*this);
    else
        ShowRefreshFailedBar(*this);
}

// wxWidgets lays a preview's printout out only as it draws its first page, and knows its number
// of pages only then; the printouts of a preview cannot be given another one, so the whole
// preview is replaced.
void ReportPreviewFrame::ShowPages(wxPrintPreview* preview)
{
    wxPrintPreviewBase* shown = m_printPreview;
    const int page = shown->GetCurrentPage();
    const int zoom = shown->GetZoom();
    const wxPoint position = m_previewCanvas->GetViewStart();

    // The new pages may fit the page now; if not, their layout shows the bar again.
    HideTooWideBar(*this);
    preview->SetCanvas(m_previewCanvas);
    preview->SetFrame(this);
    m_previewCanvas->SetPreview(preview);
    static_cast<ReportPreviewControlBar*>(m_controlBar)->UsePreview(preview);
    m_printPreview = preview;
    delete shown;

    preview->SetZoom(zoom);
    preview->RenderPage(preview->GetMinPage());
    const int shownPage = std::clamp(page, preview->GetMinPage(), std::max(preview->GetMinPage(), preview->GetMaxPage()));
    preview->SetCurrentPage(shownPage);
    const auto* printout = dynamic_cast<const ReportPrintout*>(preview->GetPrintout());
    m_pageToReach = shownPage < page && printout && printout->CountingPages() ? page : 0;
    m_pageShownMeanwhile = shownPage;
    m_previewCanvas->Scroll(position);
    m_previewCanvas->Refresh();
    m_previewCanvas->SetFocus();
}

void ReportPreviewFrame::PagesCounted(bool redraw, bool counting)
{
    // A page turned by the user meanwhile drops the page that was open.
    if (m_printPreview->GetCurrentPage() != m_pageShownMeanwhile)
        m_pageToReach = 0;
    int page = std::min(m_printPreview->GetCurrentPage(), m_printPreview->GetMaxPage());
    if (m_pageToReach > 0 && (!counting || m_printPreview->GetMaxPage() >= m_pageToReach))
    {
        page = std::min(m_pageToReach, m_printPreview->GetMaxPage());
        m_pageToReach = 0;
    }
    else if (!redraw)
        return;
    // wxWidgets draws a page again only once another one was chosen; none is drawn in between.
    const wxPoint position = m_previewCanvas->GetViewStart();
    m_printPreview->SetCurrentPage(0);
    m_printPreview->SetCurrentPage(page);
    m_previewCanvas->Scroll(position);
}
