// The DC that a page of the preview is drawn on.
#pragma once

#include <wx/dc.h>

class wxMemoryDC;

// Draws into the bitmap of the preview's DC as that DC does, but with text in unhinted metrics,
// as the paper's layout measured it, and for two kinds of lines that the preview's small scale (a
// printer pixel is a twentieth of a screen pixel or less) spoils: a line of a pen less than a
// device pixel wide, such as a table's border, is one device pixel wide on whole pixels; an
// underline or a line through a word has the font's own position and thickness, at least one
// device pixel. target's scale and origins are reset.
class PreviewPageDC : public wxDC
{
public:
    explicit PreviewPageDC(wxMemoryDC& target);
};
