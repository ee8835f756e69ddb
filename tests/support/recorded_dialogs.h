// Answers every modal dialog while it lives and keeps what the message boxes said.
#pragma once

#include <vector>

#include <wx/modalhook.h>
#include <wx/string.h>

class RecordedDialogs : public wxModalDialogHook
{
public:
    struct MessageBox
    {
        wxString caption;
        wxString message;
    };

    RecordedDialogs() { Register(); }
    ~RecordedDialogs() override { Unregister(); }

    const std::vector<MessageBox>& boxes() const { return m_boxes; }
    const std::vector<wxString>& otherDialogs() const { return m_others; }

protected:
    int Enter(wxDialog* dialog) override;

private:
    std::vector<MessageBox> m_boxes;
    std::vector<wxString> m_others;
};
