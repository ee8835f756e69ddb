/*
 * Turns the repeated Continue calls of a waiting statement into a small dialog and an answer on
 * whether to wait on. Continue opens the dialog late, refreshes its time and handles pending
 * events, during which Cancel sets the flag it then returns. Finished clears it all, so the next
 * statement starts without a window or a cancellation.
 */
#include "app/statement_wait_window.h"

#include "report/interruption.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr std::chrono::milliseconds kQuietWait(1000);

// Hours do not wrap: 3,725,000 ms is 3725 s, shown as 1:02:05.
wxString ElapsedText(std::chrono::milliseconds elapsed)
{
    const long seconds = static_cast<long>(elapsed.count() / 1000);
    return wxString::Format(wxGetTranslation("Elapsed time: %s"),
                            wxString::Format("%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60));
}

}  // namespace

StatementWaitWindow::StatementWaitWindow() = default;

StatementWaitWindow::~StatementWaitWindow()
{
    Finished();
}

bool StatementWaitWindow::Continue(std::chrono::milliseconds elapsed)
{
    if (InterruptionRequested())
        return false;
    if (elapsed < kQuietWait)
        return true;
    if (!m_dialog)
        Open();
    m_elapsed->SetLabel(ElapsedText(elapsed));
    // Clicks and repaints are handled only here, so m_cancelled is read afterwards.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    return !m_cancelled;
}

void StatementWaitWindow::Finished()
{
    // Destroy deletes the child label too, so m_elapsed is only cleared.
    if (m_dialog)
        m_dialog->Destroy();
    m_dialog = nullptr;
    m_elapsed = nullptr;
    m_loop.reset();
    m_cancelled = false;
}

void StatementWaitWindow::Open()
{
    // Provides an active loop where there is none; otherwise Continue would find nothing to yield
    // to.
    m_loop = std::make_unique<wxEventLoopGuarantor>();
    m_dialog = new wxDialog(nullptr, wxID_ANY, wxGetTranslation("Running the statement"));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(m_dialog, wxID_ANY, wxGetTranslation("Waiting for the server's answer")),
                wxSizerFlags().Border(wxALL, 12));
    m_elapsed = new wxStaticText(m_dialog, wxID_ANY, ElapsedText(kQuietWait));
    column->Add(m_elapsed, wxSizerFlags().Border(wxLEFT | wxRIGHT, 12));
    // A label of its own: the stock button would take GTK's English one.
    auto* cancel = new wxButton(m_dialog, wxID_CANCEL, wxGetTranslation("Cancel"));
    column->Add(cancel, wxSizerFlags().Center().Border(wxALL, 12));
    m_dialog->SetSizerAndFit(column);
    // Neither event is skipped, so the dialog stays until Finished destroys it.
    const auto cancelled = [this](wxEvent&) { m_cancelled = true; };
    cancel->Bind(wxEVT_BUTTON, cancelled);
    m_dialog->Bind(wxEVT_CLOSE_WINDOW, cancelled);
    m_dialog->SetEscapeId(wxID_CANCEL);
    m_dialog->Centre();
    m_dialog->Show();
    cancel->SetFocus();
}
