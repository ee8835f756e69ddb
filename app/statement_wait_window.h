// The window of a statement that keeps the run waiting: its elapsed time and a Cancel button.
#pragma once

#include "db/statement_wait.h"

#include <memory>

class wxDialog;
class wxEventLoopGuarantor;
class wxStaticText;

class StatementWaitWindow : public StatementWait
{
public:
    StatementWaitWindow();
    ~StatementWaitWindow() override;

    // Shows the window once the statement has waited for a second, so that quick statements,
    // nearly all of them, show nothing. False once Cancel was pressed or the run is interrupted.
    bool Continue(std::chrono::milliseconds elapsed) override;
    void Finished() override;

private:
    void Open();

    wxDialog* m_dialog = nullptr;
    wxStaticText* m_elapsed = nullptr;
    // The window's events are handled inside the run, before wxWidgets' event loop runs.
    std::unique_ptr<wxEventLoopGuarantor> m_loop;
    bool m_cancelled = false;
};
