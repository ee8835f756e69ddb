// The windows that a printout's layout shows: its progress window, the warning that the report is
// wider than the page, the box that says memory ran out; and the bar of a report that could not be
// made again.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

class LayoutProgressDialog;
class wxFrame;
class wxString;
class wxWindow;

// The progress window of a long layout, with the preview's page kept from being drawn meanwhile.
class LayoutProgress
{
public:
    // Shows nothing for a short report or an unattended printout. previewFrame: the window of the
    // preview whose printout is laid out; null for any other printout.
    LayoutProgress(std::size_t documentLength, bool unattended, wxFrame* previewFrame, const wxString& documentName);
    ~LayoutProgress();

    LayoutProgress(const LayoutProgress&) = delete;
    LayoutProgress& operator=(const LayoutProgress&) = delete;

    // Told the percent of the work done, 0 to 100, while the window is shown; empty without one.
    std::function<void(int)> Advancer();
    // The window goes at once; the page is drawn again only when this object goes.
    void CloseWindow();

private:
    class PageNotDrawn;
    struct DestroyDialog
    {
        void operator()(LayoutProgressDialog* dialog) const;
    };

    std::unique_ptr<PageNotDrawn> m_pageNotDrawn;
    std::unique_ptr<LayoutProgressDialog, DestroyDialog> m_dialog;
};

// A bar in the preview window saying that printing will cut off the right of the report.
void ShowTooWideBar(wxFrame& previewFrame);
void HideTooWideBar(wxFrame& previewFrame);

// A bar in the preview window saying that the report made again failed, and the old pages stay.
void ShowRefreshFailedBar(wxFrame& previewFrame);
void HideRefreshFailedBar(wxFrame& previewFrame);

// Asks whether a report wider than the page is to be printed cut off; true for yes.
bool AskToPrintTooWide(const wxString& documentName);

// Says that the report could not be laid out for want of memory; parent may be null.
void ShowNotEnoughMemory(const wxString& documentName, wxWindow* parent);
