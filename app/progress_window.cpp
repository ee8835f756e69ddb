#include "app/progress_window.h"

#include <climits>

#include <wx/progdlg.h>

namespace {

constexpr auto kQuietTime = std::chrono::milliseconds(300);

// The dialog's gauge counts in int.
int GaugeValue(std::uint32_t rows)
{
    return rows > INT_MAX ? INT_MAX : static_cast<int>(rows);
}

}  // namespace

ProgressWindow::~ProgressWindow()
{
    Close();
}

void ProgressWindow::Begin()
{
    m_begun = ProgressPacer::Clock::now();
}

void ProgressWindow::Open(std::uint32_t rowCount)
{
    Close();
    m_rowCount = rowCount;
}

void ProgressWindow::Show(std::uint32_t rowsWritten, std::uint32_t rowCount)
{
    const bool counted = m_rowCount != kUnknownRowCount;
    if (!m_slot)
    {
        if (ProgressPacer::Clock::now() - m_begun < kQuietTime)
            return;
        // No wxPD_CAN_ABORT: the rows are always written to the end. Without a total there is
        // no time left to estimate, and the gauge only pulses.
        const int times = counted ? wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME : 0;
        m_slot = new wxProgressDialog(m_title, L"Всего записей 0\nОбработано     0", counted ? GaugeValue(m_rowCount) : 100,
                                      nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | times);
    }
    if (counted)
        m_slot->Update(GaugeValue(rowsWritten),
                       wxString::Format(L"Всего записей %u\nОбработано      %u", rowCount, rowsWritten));
    else if (rowCount == kUnknownRowCount)
        m_slot->Pulse(wxString::Format(L"Всего записей ?\nОбработано      %u", rowsWritten));
    else
        m_slot->Pulse(wxString::Format(L"Всего записей %u\nОбработано      %u", rowCount, rowsWritten));
}

void ProgressWindow::Close()
{
    delete m_slot;
    m_slot = nullptr;
}
