// The windows that stay up while a report is laid out or goes to the printer.
#pragma once

#include <wx/dialog.h>

#include <memory>

class wxGauge;
class wxWindowDisabler;
typedef struct _GtkWidget GtkWidget;

// A dialog modal to the whole program while it is shown, as the preview must not change under the
// work it watches; the work calls Pump now and then to let it be drawn and answered.
class BusyDialog : public wxDialog
{
public:
    ~BusyDialog() override;

    // The other windows are enabled again at once: the dialog itself goes only at the next idle time.
    bool Destroy() override;

protected:
    // parent: the preview window when it is open, otherwise none.
    BusyDialog(wxWindow* parent, const wxString& title);

    // Shows the dialog, laid out, over the others, which are disabled until it goes.
    void ShowOverOthers(wxWindow* parent);
    void Pump();

private:
    void ReleaseOthers();

    std::unique_ptr<wxWindowDisabler> m_otherWindows;
    // Disabling the other windows takes the keyboard focus from them; it goes back on the way out.
    GtkWidget* m_focusBefore = nullptr;
};

class PrintProgressDialog : public BusyDialog
{
public:
    PrintProgressDialog(wxWindow* parent, const wxString& documentName);

    // Lets the dialog answer its button between two pages; true once the user has cancelled.
    bool Cancelled();

private:
    bool m_cancelled = false;
};

// Shown while a long report is parsed and laid out, which takes seconds and would otherwise leave
// the preview blank.
class LayoutProgressDialog : public BusyDialog
{
public:
    LayoutProgressDialog(wxWindow* parent, const wxString& documentName);

    // percent of the work done, 0 to 100; drawn at most ten times a second.
    void Advance(int percent);

private:
    wxGauge* m_gauge;
    long long m_lastDrawn = 0;  // milliseconds
};
