#include "print/report_printing.h"

#include "app/screen_text.h"
#include "print/preview_frame.h"
#include "print/report_document.h"
#include "settings/settings_file.h"

#include <gtk/gtk.h>

#include <fstream>
#include <iterator>

#include <wx/filesys.h>
#include <wx/gtk/print.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/stream.h>

namespace {

GtkPrintOperation* RunningJob(wxPrintData& data)
{
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
    return native ? native->GetPrintJob() : nullptr;
}

// The whole document as bytes; empty, with the library's error-log line, when it cannot be read.
std::string ReadDocument(const wxString& location)
{
    const std::string path = BytesFromWxString(location);
    if (IsExistingFile(path))
    {
        std::ifstream file(path, std::ios::binary);
        if (file)
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    else
    {
        wxFileSystem files;
        std::unique_ptr<wxFSFile> opened(files.OpenFile(location));
        if (opened && opened->GetStream())
        {
            std::string bytes;
            char block[65536];
            wxInputStream& stream = *opened->GetStream();
            while (stream.Read(block, sizeof block).LastRead() > 0)
                bytes.append(block, stream.LastRead());
            return bytes;
        }
    }
    wxLogError(location + wxGetTranslation(": file does not exist!"));
    return {};
}

}  // namespace

// wxGTK names no print job, so the printing system would list it under the program's name; the
// print operation exists once the printer dialog is created, before it is shown.
class ReportPrinting::JobNaming : public wxModalDialogHook
{
public:
    explicit JobNaming(const wxString& jobName) : m_jobName(jobName) { Register(); }
    ~JobNaming() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* printer = dynamic_cast<wxGtkPrintDialog*>(dialog))
        {
            wxPrintData data = printer->GetPrintDialogData().GetPrintData();
            if (GtkPrintOperation* job = RunningJob(data))
                gtk_print_operation_set_job_name(job, m_jobName.utf8_str());
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    wxString m_jobName;
};

// The library's page setup already holds the 25 mm margins on every side, enabled.
ReportPrinting::ReportPrinting(const wxString& name)
    : wxHtmlEasyPrinting(name), m_jobNaming(std::make_unique<JobNaming>(wxGetTranslation("Printing ") + name))
{
}

ReportPrinting::~ReportPrinting() = default;

// Kept here rather than with SetHeader/SetFooter: the library keeps its copies private, and only
// its own printouts, which this object never makes, would read them.
void ReportPrinting::SetPageHeader(const wxString& header)
{
    m_frame.header = header;
}

void ReportPrinting::SetPageFooter(const wxString& footer)
{
    m_frame.footer = footer;
}

ReportPrintout* ReportPrinting::CreateReportPrintout(const wxString& document, const wxString& location)
{
    PageFrame frame = m_frame;
    const wxPageSetupDialogData& page = *GetPageSetupData();
    frame.marginTop = page.GetMarginTopLeft().y;
    frame.marginBottom = page.GetMarginBottomRight().y;
    frame.marginLeft = page.GetMarginTopLeft().x;
    frame.marginRight = page.GetMarginBottomRight().x;
    return new ReportPrintout(wxGetTranslation("Printing ") + GetName(), GetName(), frame, document, location,
                              [this] { CancelRunningJob(); });
}

void ReportPrinting::CancelRunningJob()
{
    // Every copy of the print data shares one native part, which holds the running operation.
    if (GtkPrintOperation* job = RunningJob(*GetPrintData()))
        gtk_print_operation_cancel(job);
}

bool ReportPrinting::PreviewDocument(const wxString& location)
{
    const wxString document = DecodeReport(ReadDocument(location));
    ReportPrintout* shown = CreateReportPrintout(document, location);
    ReportPrintout* printed = CreateReportPrintout(document, location);
    wxPrintDialogData data(*GetPrintData());
    auto* preview = new wxPrintPreview(shown, printed, &data);
    if (!preview->IsOk())
    {
        delete preview;
        return false;
    }
    auto* frame = new ReportPreviewFrame(preview, GetName() + wxGetTranslation(" Preview"));
    frame->Centre(wxBOTH);
    frame->Initialize();
    frame->Show(true);
    return true;
}

bool ReportPrinting::PrintDocument(const wxString& location)
{
    std::unique_ptr<ReportPrintout> printout(CreateReportPrintout(DecodeReport(ReadDocument(location)), location));
    wxPrintDialogData data(*GetPrintData());
    wxPrinter printer(&data);
    if (!printer.Print(nullptr, printout.get(), true) || printout->Failed())
        return false;
    *GetPrintData() = printer.GetPrintDialogData().GetPrintData();
    return true;
}
