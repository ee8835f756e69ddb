// The window that stays up while a report's pages go to the printer, with its cancel button.
#pragma once

#include <wx/dialog.h>

#include <memory>

class wxWindowDisabler;
typedef struct _GtkWidget GtkWidget;

class PrintProgressDialog : public wxDialog
{
public:
    // parent: the preview window when printing from it, otherwise none.
    PrintProgressDialog(wxWindow* parent, const wxString& documentName);
    ~PrintProgressDialog() override;

    // Lets the dialog answer its button between two pages; true once the user has cancelled.
    bool Cancelled();

private:
    std::unique_ptr<wxWindowDisabler> m_otherWindows;
    // Disabling the other windows takes the keyboard focus from them; it goes back on the way out.
    GtkWidget* m_focusBefore = nullptr;
    bool m_cancelled = false;
};
