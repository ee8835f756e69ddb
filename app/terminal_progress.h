// A table block's progress on a terminal: one line, rewritten in place.
#pragma once

#include "db/statement_wait.h"
#include "report/row_progress.h"

#include <cstdio>
#include <memory>

// Shows nothing when the stream is no terminal (a pipe, a file, cron's mail); as the dialog on a
// display, the line appears only once a block has run for a while.
std::unique_ptr<RowProgress> MakeTerminalProgress(std::FILE* stream);

// The wait of a statement that no window shows: a long statement is no fault, so only a stop
// request (report/interruption.h) ends it here, or the settings' ReadTimeout, which the
// connection keeps.
class UnwatchedStatementWait : public StatementWait
{
public:
    bool Continue(std::chrono::milliseconds elapsed) override;
    void Finished() override {}
};
