#include "print/print_progress.h"

#include <glib.h>

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

PrintProgressDialog::PrintProgressDialog(wxWindow* parent, const wxString& documentName)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Printing "), wxDefaultPosition, wxDefaultSize,
               wxCAPTION)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation("Please wait while printing\n") + documentName),
                wxSizerFlags().Border(wxALL, 15).Center());
    auto* cancel = new wxButton(this, wxID_CANCEL, wxGetTranslation("Cancel"));
    column->Add(cancel, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, 15).Center());
    SetSizerAndFit(column);
    cancel->Bind(wxEVT_BUTTON, [this, cancel](wxCommandEvent&) {
        m_cancelled = true;
        cancel->Disable();
    });
    Centre(wxBOTH);
    Show();
    // Modal to the whole program while the job runs, as the preview must not change under it.
    m_otherWindows = std::make_unique<wxWindowDisabler>(this);
    Update();
}

PrintProgressDialog::~PrintProgressDialog() = default;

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
