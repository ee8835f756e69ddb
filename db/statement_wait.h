// What the connection tells while it waits for the server, so that a window can show the wait
// and let the user abandon a statement.
#pragma once

#include <chrono>

class StatementWait
{
public:
    virtual ~StatementWait() = default;
    // Called about ten times a second while a statement has not yet been answered in full;
    // false abandons it.
    virtual bool Continue(std::chrono::milliseconds elapsed) = 0;
    // The statement has been answered or abandoned.
    virtual void Finished() = 0;
};
