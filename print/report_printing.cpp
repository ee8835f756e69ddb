#include "print/report_printing.h"

#include "layout/page_images.h"
#include "layout/mapped_report.h"
#include "layout/page_styles.h"
#include "layout/report_bands.h"
#include "layout/report_document.h"
#include "print/paper_geometry.h"
#include "print/pdf_dc.h"
#include "print/pdf_output.h"
#include "print/preview_frame.h"
#include "settings/log_file.h"
#include "settings/settings_file.h"
#include "style/css_text.h"
#include "style/style_sheet.h"
#include "text/screen_text.h"

#include <gtk/gtk.h>

#include <fstream>
#include <iterator>

#include <wx/gtk/print.h>
#include <wx/log.h>
#include <wx/modalhook.h>

namespace {

GtkPrintOperation* RunningJob(wxPrintData& data)
{
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
    return native ? native->GetPrintJob() : nullptr;
}

// The whole report as bytes; empty, with wxHtml's error-log line, when its file cannot be read.
std::string ReadReport(const ReportSource& report)
{
    if (report.kind == ReportSource::Kind::Memory)
        return report.bytes;
    if (IsExistingFile(report.path))
    {
        std::ifstream file(report.path, std::ios::binary);
        if (file)
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    wxLogError(BytesAsWxString(report.path) + wxGetTranslation(": file does not exist!"));
    return {};
}

// Where a case-blind search for the ASCII word needle in bytes starts, or npos.
std::size_t FindBytesNoCase(std::string_view bytes, std::string_view needle, std::size_t from)
{
    for (std::size_t at = from; at + needle.size() <= bytes.size(); ++at)
    {
        if (EqualsIgnoringAsciiCase(bytes.substr(at, needle.size()), needle))
            return at;
    }
    return std::string_view::npos;
}

// The report's length in characters when its charset has a byte a character (Windows-1251 when
// it declares none), 0 when it may have more.
std::size_t SingleByteCharacters(const std::string& report)
{
    const std::string charset = LowerAscii(DeclaredCharset(report));
    const auto startsWith = [&](std::string_view prefix) { return charset.compare(0, prefix.size(), prefix) == 0; };
    const bool singleByte = charset.empty() || startsWith("windows-125") || startsWith("cp125") ||
                            startsWith("iso-8859-") || startsWith("koi8-") || charset == "cp866" ||
                            charset == "ibm866" || charset == "us-ascii" || charset == "latin1";
    return singleByte ? report.size() : 0;
}

// What the @page rules of the report's style sheets set, as the body's parser gathers them. Only
// the <style> elements are decoded: a long report's text takes four bytes a character, and the
// printout decodes it once more to lay it out.
PageRule ReportPageRule(const std::string& report)
{
    const std::string charset = DeclaredCharset(report);
    wxString styles;
    // Each from its start tag to the end of its end tag, or to the end of the report.
    for (std::size_t at = FindBytesNoCase(report, "<style", 0); at != std::string::npos;
         at = FindBytesNoCase(report, "<style", at))
    {
        const std::size_t close = FindBytesNoCase(report, "</style", at + 6);
        const std::size_t closed = close == std::string::npos ? close : report.find('>', close);
        const std::size_t end = closed == std::string::npos ? report.size() : closed + 1;
        styles += DecodeInReportCharset(std::string_view(report).substr(at, end - at), charset);
        at = end;
    }
    if (styles.empty())
        return {};
    StyleSheet sheet;
    for (const std::string& text : GatherStyleSheets(styles))
        ParseStyleSheet(text, sheet);
    return sheet.page;
}

// Where the printout for the printer leaves its page count for the print operation.
constexpr const char* kPageCountKey = "reportprint-page-count";

// With a page range chosen, wxGTK sets the operation's page count to the number of chosen pages,
// and GTK then picks the chosen page numbers out of that many: "2-3" printed page 2 alone, "5-8"
// nothing. The operation is given the document's real count here, after wxGTK's own begin-print
// handler has set its count and before GTK applies the range.
extern "C" gboolean CountAllPages(GtkPrintOperation* operation, GtkPrintContext*, gpointer)
{
    const int pages = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(operation), kPageCountKey));
    if (pages > 0)
        gtk_print_operation_set_n_pages(operation, pages);
    return TRUE;
}

// The report as every printout of it lays it out: its bytes, with one line in "error.log" when
// tags were dropped, and its bands. A report file whose long tables are laid out a band of rows at
// a time is read from the file a band at a time instead, and the bytes are then those of the rest
// of the report, where its style sheets are.
struct LoadedReport
{
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<const ReportBands> bands;
};

LoadedReport LoadReport(const ReportSource& report)
{
    if (report.kind == ReportSource::Kind::File && IsExistingFile(report.path))
    {
        if (auto mapped = MappedReport::Open(report.path))
        {
            auto bands = std::make_shared<const ReportBands>(std::move(mapped), ReportBands::kBandRows);
            if (bands->Streams() && bands->WithinNestingBounds())
                return {std::make_shared<const std::string>(bands->Skeleton()), std::move(bands)};
        }
    }
    auto bytes = std::make_shared<const std::string>(BoundReport(ReadReport(report)));
    auto bands = std::make_shared<const ReportBands>(bytes, ReportBands::kBandRows);
    return {std::move(bytes), std::move(bands)};
}

}  // namespace

// wxGTK names no print job, so the printing system would list it under the program's name; the
// print operation exists once the printer dialog is created, before it is shown. The same goes
// for printing from the preview.
class ReportPrinting::JobSetup : public wxModalDialogHook
{
public:
    explicit JobSetup(const wxString& jobName) : m_jobName(jobName) { Register(); }
    ~JobSetup() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* printer = dynamic_cast<wxGtkPrintDialog*>(dialog))
        {
            wxPrintData data = printer->GetPrintDialogData().GetPrintData();
            if (GtkPrintOperation* job = RunningJob(data))
            {
                gtk_print_operation_set_job_name(job, m_jobName.utf8_str());
                g_signal_connect(job, "paginate", G_CALLBACK(CountAllPages), nullptr);
            }
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    wxString m_jobName;
};

ReportPrinting::ReportPrinting(const wxString& name)
    : wxHtmlEasyPrinting(name), m_jobSetup(std::make_unique<JobSetup>(wxGetTranslation("Printing ") + name)),
      m_images(std::make_shared<PageImages>())
{
    UsePdfPrinterDCForPrintJobs();
    UsePageImageFormats();
}

ReportPrinting::~ReportPrinting() = default;

// Kept here rather than with SetHeader/SetFooter: wxHtmlEasyPrinting keeps its copies private,
// and only its own printouts, which this object never makes, would read them.
void ReportPrinting::SetPageHeader(const wxString& header)
{
    m_frame.header = header;
}

void ReportPrinting::SetPageFooter(const wxString& footer)
{
    m_frame.footer = footer;
}

void ReportPrinting::SetTemplate(const std::string& templatePath, const std::string& charset)
{
    m_images = std::make_shared<PageImages>(templatePath, charset);
}

void ReportPrinting::SetPageSetup(const ReportPageSetup& setup)
{
    m_pageSetup = setup;
}

void ReportPrinting::ApplyPageSetup(const std::string& report)
{
    if (!m_pageSetup)
        return;
    const ReportPageSetup setup = WithPageRule(*m_pageSetup, ReportPageRule(report));
    const struct
    {
        Paper paper;
        wxPaperSize id;
    } papers[] = {{Paper::A3, wxPAPER_A3},         {Paper::A4, wxPAPER_A4},
                  {Paper::A5, wxPAPER_A5},         {Paper::B5, wxPAPER_ENV_B5},  // ISO B5, 176 x 250 mm
                  {Paper::Letter, wxPAPER_LETTER}, {Paper::Legal, wxPAPER_LEGAL}};
    // wxPAPER_NONE leaves the paper to GTK, which takes the locale's default.
    wxPaperSize paper = wxPAPER_NONE;
    for (const auto& known : papers)
        if (known.paper == setup.paper)
            paper = known.id;
    wxPrintData& data = *GetPrintData();
    data.SetPaperId(paper);
    data.SetOrientation(setup.landscape ? wxLANDSCAPE : wxPORTRAIT);
    m_frame.fitToWidth = setup.fitToWidth;
    m_frame.repeatCaptions = setup.repeatCaptions;
    double width = 0, height = 0;
    PaperMillimetres(data, width, height);
    const PageMargins margins = UsableMargins(setup, width, height);
    m_frame.marginTop = float(margins.top);
    m_frame.marginRight = float(margins.right);
    m_frame.marginBottom = float(margins.bottom);
    m_frame.marginLeft = float(margins.left);
}

ReportPrintout* ReportPrinting::CreateReportPrintout(std::shared_ptr<const std::string> report,
                                                     std::shared_ptr<const ReportBands> bands)
{
    // Once bounded, the texts have nothing more to drop: the lines are logged by the first printout.
    m_frame.header = BoundPageTemplate(m_frame.header, "the page header");
    m_frame.footer = BoundPageTemplate(m_frame.footer, "the page footer");
    const std::size_t knownLength = SingleByteCharacters(*report);
    auto* printout = new ReportPrintout(wxGetTranslation("Printing ") + GetName(), GetName(), m_frame,
                                        [bands] { return bands->WholeText(); }, m_images,
                                        [this] { CancelRunningJob(); }, [this](int pages) { RecordPageCount(pages); });
    printout->SetOutOfMemoryHandler([this] { m_outOfMemory = true; });
    printout->SetKnownLength(knownLength);
    printout->SetBands(std::move(bands));
    if (m_wholeLayoutBudget)
        printout->SetWholeLayoutBudget(*m_wholeLayoutBudget);
    return printout;
}

void ReportPrinting::RecordPageCount(int pages)
{
    if (GtkPrintOperation* job = RunningJob(*GetPrintData()))
        g_object_set_data(G_OBJECT(job), kPageCountKey, GINT_TO_POINTER(pages));
}

void ReportPrinting::CancelRunningJob()
{
    // Every copy of the print data shares one native part, which holds the running operation.
    if (GtkPrintOperation* job = RunningJob(*GetPrintData()))
        gtk_print_operation_cancel(job);
}

namespace {

// A preview whose last page is the last one its printout has counted so far: wxWidgets asks the
// printout for its pages once only, when the first one is drawn.
class CountingPreview : public wxPrintPreview
{
public:
    CountingPreview(ReportPrintout* shown, ReportPrintout* printed, wxPrintDialogData* data)
        : wxPrintPreview(shown, printed, data)
    {
    }

    int GetMaxPage() const override
    {
        const auto* shown = dynamic_cast<const ReportPrintout*>(GetPrintout());
        const int counted = shown ? shown->PagesSoFar() : 0;
        return counted > 0 ? counted : wxPrintPreview::GetMaxPage();
    }
};

}  // namespace

bool ReportPrinting::PreviewDocument(const ReportSource& report)
{
    // Both printouts lay out the same bytes, kept once.
    const LoadedReport loaded = LoadReport(report);
    ApplyPageSetup(*loaded.bytes);
    ReportPrintout* shown = CreateReportPrintout(loaded.bytes, loaded.bands);
    ReportPrintout* printed = CreateReportPrintout(loaded.bytes, loaded.bands);
    // The pages shown are those that print and the PDF make of the same settings.
    shown->SetPaper(PaperGeometryOf(*GetPrintData()));
    wxPrintDialogData data(*GetPrintData());
    auto* preview = new CountingPreview(shown, printed, &data);
    if (!preview->IsOk())
    {
        delete preview;
        return false;
    }
    const wxString title = GetName() + wxGetTranslation(" Preview");
    if (m_previewFrame)
    {
        shown->SetPreviewFrame(m_previewFrame.get());
        shown->SetCountingHandler(
            [frame = m_previewFrame.get()](bool redraw, bool counting) { frame->PagesCounted(redraw, counting); });
        m_previewFrame->SetTitle(title);
        m_previewFrame->ShowPages(preview);
        return true;
    }
    std::function<bool()> remake;
    if (m_remake)
        remake = [this] { return m_remake(); };
    auto* frame = new ReportPreviewFrame(preview, title, std::move(remake));
    m_previewFrame = frame;
    shown->SetPreviewFrame(frame);
    shown->SetCountingHandler([frame](bool redraw, bool counting) { frame->PagesCounted(redraw, counting); });
    frame->Centre(wxBOTH);
    frame->Initialize();
    frame->Show(true);
    return true;
}

bool ReportPrinting::PrintDocument(const ReportSource& report)
{
    const LoadedReport loaded = LoadReport(report);
    ApplyPageSetup(*loaded.bytes);
    std::unique_ptr<ReportPrintout> printout(CreateReportPrintout(loaded.bytes, loaded.bands));
    wxPrintDialogData data(*GetPrintData());
    wxPrinter printer(&data);
    if (!printer.Print(nullptr, printout.get(), true) || printout->Failed())
        return false;
    *GetPrintData() = printer.GetPrintDialogData().GetPrintData();
    return true;
}

bool ReportPrinting::WriteDocumentPdf(const ReportSource& report, const std::string& pdfPath,
                                      const std::function<bool()>& stopRequested)
{
    const LoadedReport loaded = LoadReport(report);
    ApplyPageSetup(*loaded.bytes);
    ReportPrintout* printout = CreateReportPrintout(loaded.bytes, loaded.bands);
    std::unique_ptr<ReportPrintout> owned(printout);
    printout->SetUnattended();
    const PdfOutcome outcome = WritePdf(*printout, *GetPrintData(), pdfPath, GetName(), stopRequested);
    if (outcome == PdfOutcome::Failed)
        WriteLogLine("Not write file " + pdfPath, kErrorLog);
    else if (outcome == PdfOutcome::Written && printout->CutOff())
        WriteLogLine("The report is wider than the page and is cut off at its right edge in " + pdfPath +
                         " (FitToWidth=1 fits it to the page)",
                     kErrorLog);
    return outcome == PdfOutcome::Written;
}
