// The preview window: wxWidgets' preview frame with the control bar of the classic preview (a
// named print button, a go-to-page button), in the texts of the program's catalogue.
#pragma once

#include <functional>

#include <wx/print.h>

class ReportPreviewFrame : public wxPreviewFrame
{
public:
    // remake, asked by F5 and the refresh button, makes the report again and has ShowPages given
    // its pages; false when the new report failed. Without one the window has neither.
    ReportPreviewFrame(wxPrintPreview* preview, const wxString& title, std::function<bool()> remake = {});

    void Initialize() override;
    void CreateControlBar() override;

    // The pages of preview, which the window takes, in place of those shown, at the page that
    // was open (the last one, when there are fewer now), at the same zoom.
    void ShowPages(wxPrintPreview* preview);
    // A step of the page counting of the printout shown: the page on view is drawn again when
    // redraw, and the page that was open before ShowPages is shown once counted.
    void PagesCounted(bool redraw, bool counting);

private:
    void RemakeReport();

private:
    // Page Down and Page Up scroll the page and, at its end, turn to the next or the previous
    // one; Home and End go to the first and the last page.
    void OnPageKey(wxKeyEvent& event);
    void TurnPage(bool forward);
    // The least size of the window leaves the page the height of its scroll bar.
    void KeepRoomForThePage();

    std::function<bool()> m_remake;
    bool m_remaking = false;
    // The page that was open before the pages were replaced, beyond those counted so far, and
    // the page shown meanwhile: a page turned by the user drops the wish.
    int m_pageToReach = 0;
    int m_pageShownMeanwhile = 0;
};
