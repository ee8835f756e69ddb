#include "print/print_progress.h"

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/control.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/time.h>

BusyDialog::BusyDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION)
{
}

BusyDialog::~BusyDialog()
{
    ReleaseOthers();
}

bool BusyDialog::Destroy()
{
    Hide();
    ReleaseOthers();
    return wxDialog::Destroy();
}

void BusyDialog::ReleaseOthers()
{
    m_otherWindows.reset();
    // Disabled, the preview lost its focused control, and without one it ignored Escape.
    if (m_focusBefore)
    {
        gtk_widget_grab_focus(m_focusBefore);
        g_object_unref(m_focusBefore);
        m_focusBefore = nullptr;
    }
}

void BusyDialog::ShowOverOthers(wxWindow* parent)
{
    Centre(wxBOTH);
    if (parent)
        if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(parent->GetHandle())))
            m_focusBefore = GTK_WIDGET(g_object_ref(focus));
    Show();
    m_otherWindows = std::make_unique<wxWindowDisabler>(this);
    Update();
}

void BusyDialog::Pump()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
    else
    {
        // A direct print runs before the program's event loop exists: let GTK dispatch itself.
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i)
        {
        }
    }
}

PrintProgressDialog::PrintProgressDialog(wxWindow* parent, const wxString& documentName)
    : BusyDialog(parent, wxGetTranslation("Printing "))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The name is shown as it is: "R&D" is no mnemonic.
    column->Add(new wxStaticText(this, wxID_ANY,
                                 wxGetTranslation("Please wait while printing\n") +
                                     wxControl::EscapeMnemonics(documentName)),
                wxSizerFlags().Border(wxALL, 15).Center());
    auto* cancel = new wxButton(this, wxID_CANCEL, wxGetTranslation("Cancel"));
    column->Add(cancel, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, 15).Center());
    SetSizerAndFit(column);
    cancel->Bind(wxEVT_BUTTON, [this, cancel](wxCommandEvent&) {
        m_cancelled = true;
        cancel->Disable();
    });
    ShowOverOthers(parent);
}

bool PrintProgressDialog::Cancelled()
{
    Pump();
    return m_cancelled;
}

LayoutProgressDialog::LayoutProgressDialog(wxWindow* parent, const wxString& documentName)
    : BusyDialog(parent, documentName)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("Preparing the pages...")),
                wxSizerFlags().Border(wxALL, 15).Center());
    m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(300, -1));
    column->Add(m_gauge, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, 15).Expand());
    SetSizerAndFit(column);
    // Nothing can stop the work it watches.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
        if (event.CanVeto())
            event.Veto();
    });
    ShowOverOthers(parent);
    // Until the window has been mapped and drawn, the work ahead would keep it blank; mapping
    // takes a few round trips to the X server.
    const long long shownBy = wxGetUTCTimeMillis().GetValue() + 200;
    while (!IsShownOnScreen() && wxGetUTCTimeMillis().GetValue() < shownBy)
    {
        Pump();
        if (IsShownOnScreen())
            break;
        wxMilliSleep(5);
    }
    Pump();
    m_lastDrawn = wxGetUTCTimeMillis().GetValue();
}

void LayoutProgressDialog::Advance(int percent)
{
    const long long now = wxGetUTCTimeMillis().GetValue();
    if (now - m_lastDrawn < 100 || percent == m_gauge->GetValue())
        return;
    m_gauge->SetValue(percent);
    m_lastDrawn = now;
    Pump();
}
