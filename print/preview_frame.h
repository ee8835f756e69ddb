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

private:
    // Page Down and Page Up scroll the page and, at its end, turn to the next or the previous
    // one; Home and End go to the first and the last page.
    void OnPageKey(wxKeyEvent& event);
    void TurnPage(bool forward);
    // The least size of the window leaves the page the height of its scroll bar.
    void KeepRoomForThePage();
};
