// The progress dialog of a table block, held in the application object while the block runs.
#pragma once

#include "report/row_progress.h"

#include <wx/string.h>

class wxProgressDialog;

class ProgressWindow : public RowProgress
{
public:
    // slot: where the application object keeps the dialog of the block being written.
    ProgressWindow(const wxString& title, wxProgressDialog*& slot) : m_title(title), m_slot(slot) {}
    ~ProgressWindow() override;

    void Open(std::uint32_t rowCount) override;
    void Show(std::uint32_t rowsWritten, std::uint32_t rowCount) override;
    void Close() override;

private:
    wxString m_title;
    wxProgressDialog*& m_slot;
};
