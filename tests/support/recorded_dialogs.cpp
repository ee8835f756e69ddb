/*
 * Records each modal dialog and answers with a button id, which makes wxWidgets return that
 * without showing the dialog.
 */
#include "tests/support/recorded_dialogs.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

int RecordedDialogs::Enter(wxDialog* dialog)
{
    if (const auto* box = dynamic_cast<wxMessageDialog*>(dialog))
    {
        m_boxes.push_back({box->GetCaption(), box->GetMessage()});
        return wxID_OK;
    }
    m_others.push_back(dialog->GetClassInfo()->GetClassName());
    return wxID_CANCEL;
}
