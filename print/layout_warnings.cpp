#include "print/layout_warnings.h"

#include "print/print_progress.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/infobar.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/sizer.h>

namespace {

// A report of this many characters takes about 0.15 s to lay out (3,000 rows of 5 columns): a
// longer one shows its progress.
constexpr std::size_t kLeastLengthShowingProgress = 300000;

wxPrintPreviewBase* PreviewOf(wxFrame* previewFrame)
{
    // GetPreview() gives wxGTK's preview under the type of the class that wraps it.
    auto* frame = dynamic_cast<wxPreviewFrame*>(previewFrame);
    return frame && frame->GetControlBar() ? frame->GetControlBar()->GetPrintPreview() : nullptr;
}

}  // namespace

// Keeps a preview window from drawing its page: it shows its background only, until this goes.
// Freezing the window did the same, but made the parse beside it a fifth slower.
class LayoutProgress::PageNotDrawn
{
public:
    explicit PageNotDrawn(wxWindow& canvas) : m_canvas(canvas)
    {
        // Bound handlers come before the window's own.
        m_canvas.Bind(wxEVT_PAINT, &PageNotDrawn::PaintBackground, this);
    }
    ~PageNotDrawn()
    {
        m_canvas.Unbind(wxEVT_PAINT, &PageNotDrawn::PaintBackground, this);
        m_canvas.Refresh();
    }
    PageNotDrawn(const PageNotDrawn&) = delete;
    PageNotDrawn& operator=(const PageNotDrawn&) = delete;

private:
    void PaintBackground(wxPaintEvent&)
    {
        wxPaintDC dc(&m_canvas);
        dc.SetBackground(wxBrush(m_canvas.GetBackgroundColour()));
        dc.Clear();
    }

    wxWindow& m_canvas;
};

void LayoutProgress::DestroyDialog::operator()(LayoutProgressDialog* dialog) const
{
    dialog->Destroy();
}

LayoutProgress::LayoutProgress(std::size_t documentLength, bool unattended, wxFrame* previewFrame,
                               const wxString& documentName)
{
    if (unattended || documentLength < kLeastLengthShowingProgress)
        return;
    wxPrintPreviewBase* preview = PreviewOf(previewFrame);
    // While the progress window is drawn, the preview must not draw its page: the page's bitmap is
    // the one being drawn into, and the preview's drawing of it left it blank.
    if (preview && preview->GetCanvas())
        m_pageNotDrawn = std::make_unique<PageNotDrawn>(*preview->GetCanvas());
    m_dialog.reset(new LayoutProgressDialog(previewFrame, documentName));
}

LayoutProgress::~LayoutProgress() = default;

std::function<void(int)> LayoutProgress::Advancer()
{
    if (!m_dialog)
        return {};
    return [dialog = m_dialog.get()](int percent) { dialog->Advance(percent); };
}

void LayoutProgress::CloseWindow()
{
    m_dialog.reset();
}

namespace {

constexpr const char* kTooWideBar = "tooWideBar";
constexpr const char* kRefreshFailedBar = "refreshFailedBar";

// The bar of that name, made once: a report made again shows it again rather than another one.
void ShowBar(wxFrame& previewFrame, const char* name, const wxString& message, int icon)
{
    if (!previewFrame.GetSizer())
        return;
    auto* bar = dynamic_cast<wxInfoBar*>(previewFrame.FindWindow(name));
    const bool made = !bar;
    if (made)
    {
        bar = new wxInfoBar(&previewFrame);
        bar->SetName(name);
        // The bar's own close button has GTK's stock label, which stays English.
        bar->AddButton(wxID_CLOSE, wxControl::RemoveMnemonics(wxGetTranslation("&Close")));
        // The button kept the focus as it went with the bar, and left the window without one, which
        // then ignored every key, Escape too: the page takes it back.
        bar->Bind(
            wxEVT_BUTTON,
            [&previewFrame](wxCommandEvent& event) {
                wxPrintPreviewBase* preview = PreviewOf(&previewFrame);
                if (preview && preview->GetCanvas())
                    preview->GetCanvas()->SetFocus();
                event.Skip();
            },
            wxID_CLOSE);
        previewFrame.GetSizer()->Add(bar, wxSizerFlags().Expand());
    }
    bar->ShowMessage(message, icon);
    if (!made)
        return;
    // The bar's height comes out of the page's, which must keep its least one (preview_frame.cpp).
    const wxSize least = previewFrame.GetMinSize();
    if (least.y > 0)
        previewFrame.SetMinSize(least + wxSize(0, bar->GetBestSize().y));
}

void HideBar(wxFrame& previewFrame, const char* name)
{
    if (auto* bar = dynamic_cast<wxInfoBar*>(previewFrame.FindWindow(name)); bar && bar->IsShown())
        bar->Dismiss();
}

}  // namespace

void ShowTooWideBar(wxFrame& previewFrame)
{
    ShowBar(previewFrame, kTooWideBar,
            wxGetTranslation("This document doesn't fit on the page horizontally and "
                             "will be truncated when it is printed."),
            wxICON_WARNING);
}

void HideTooWideBar(wxFrame& previewFrame)
{
    HideBar(previewFrame, kTooWideBar);
}

void ShowRefreshFailedBar(wxFrame& previewFrame)
{
    ShowBar(previewFrame, kRefreshFailedBar,
            wxGetTranslation("The report could not be refreshed: see error.log for details"), wxICON_ERROR);
}

void HideRefreshFailedBar(wxFrame& previewFrame)
{
    HideBar(previewFrame, kRefreshFailedBar);
}

bool AskToPrintTooWide(const wxString& documentName)
{
    wxMessageDialog question(nullptr,
                             wxString::Format(wxGetTranslation("The document \"%s\" doesn't fit on the page "
                                                               "horizontally and will be truncated if printed.\n"
                                                               "\n"
                                                               "Would you like to proceed with printing it "
                                                               "nevertheless?"),
                                              documentName),
                             wxGetTranslation("Printing"),
                             wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
    question.SetExtendedMessage(wxGetTranslation("If possible, try changing the layout parameters to "
                                                 "make the printout more narrow."));
    // Labels of our own: GTK's stock buttons would stay English.
    question.SetOKCancelLabels(wxMessageDialog::ButtonLabel(wxGetTranslation("Print")),
                               wxMessageDialog::ButtonLabel(wxGetTranslation("Cancel")));
    return question.ShowModal() != wxID_CANCEL;
}

void ShowNotEnoughMemory(const wxString& documentName, wxWindow* parent)
{
    wxMessageBox(wxGetTranslation("There is not enough memory to lay out the report."), documentName,
                 wxOK | wxICON_ERROR, parent);
}
