// wxWidgets' messages (the command line's usage and complaints among them) on stderr, for a run
// that no one answers.
#pragma once

#include "text/terminal_text.h"

#include <cstdio>

#include <wx/msgout.h>

class TerminalMessages : public wxMessageOutput
{
public:
    void Output(const wxString& text) override { WriteTerminalText(stderr, text.EndsWith("\n") ? text : text + "\n"); }
};
