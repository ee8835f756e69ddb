// A table block's progress on a terminal: one line, rewritten in place.
#pragma once

#include "report/row_progress.h"

#include <cstdio>
#include <memory>

// Shows nothing when the stream is no terminal (a pipe, a file, cron's mail); as the dialog on a
// display, the line appears only once a block has run for a while.
std::unique_ptr<RowProgress> MakeTerminalProgress(std::FILE* stream);
