#include "print/print_progress.h"

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/control.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

PrintProgressDialog::PrintProgressDialog(wxWindow* parent, const wxString& documentName)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Printing "), wxDefaultPosition, wxDefaultSize,
               wxCAPTION)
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
    Centre(wxBOTH);
    if (parent)
        if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(parent->GetHandle())))
            m_focusBefore = GTK_WIDGET(g_object_ref(focus));
    Show();
    // Modal to the whole program while the job runs, as the preview must not change under it.
    m_otherWindows = std::make_unique<wxWindowDisabler>(this);
    Update();
}

PrintProgressDialog::~PrintProgressDialog()
{
    m_otherWindows.reset();
    // Disabled, the preview lost its focused control, and without one it ignored Escape.
    if (m_focusBefore)
    {
        gtk_widget_grab_focus(m_focusBefore);
        g_object_unref(m_focusBefore);
    }
}

bool PrintProgressDialog::Cancelled()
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
    return m_cancelled;
}
