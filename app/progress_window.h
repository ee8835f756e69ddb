// The progress dialog of a table block, held in the application object while the block runs.
#pragma once

#include "report/row_progress.h"

#include <wx/string.h>

class wxProgressDialog;

// The dialog appears only once a block has run for a while: making and destroying it
// costs about 8 ms, which a template of thousands of small tables would pay for every one.
class ProgressWindow : public RowProgress
{
public:
    // slot: where the application object keeps the dialog of the block being written.
    ProgressWindow(const wxString& title, wxProgressDialog*& slot) : m_title(title), m_slot(slot) {}
    ~ProgressWindow() override;

    void Begin() override;
    void Open(std::uint32_t rowCount) override;
    void Show(std::uint32_t rowsWritten, std::uint32_t rowCount) override;
    void Close() override;

private:
    wxString m_title;
    wxProgressDialog*& m_slot;
    std::uint32_t m_rowCount = 0;
    ProgressPacer::Clock::time_point m_begun = ProgressPacer::Clock::now();
};
