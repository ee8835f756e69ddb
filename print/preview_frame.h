// The preview window: wxWidgets' preview frame with the control bar of the classic preview (a
// named print button, a go-to-page button), in the texts of the program's catalogue.
#pragma once

#include <wx/print.h>

class ReportPreviewFrame : public wxPreviewFrame
{
public:
    ReportPreviewFrame(wxPrintPreview* preview, const wxString& title);

    void Initialize() override;
    void CreateControlBar() override;
};
