#include "print/pdf_output.h"

#include "print/pdf_compression.h"
#include "print/pdf_dc.h"
#include "settings/file_io.h"
#include "settings/temporary_file.h"

#include <cairo-pdf.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dcprint.h>
#include <wx/gtk/print.h>
#include <wx/print.h>

namespace {

// The part of wxGtkPrinter that drives a printout through a GTK print operation, for an
// operation that exports instead of showing the printer dialog.
struct ExportJob
{
    ExportJob(wxPrintout& jobPrintout, const wxString& jobTitle, const std::function<bool()>& jobStopRequested)
        : printout(jobPrintout), title(jobTitle), stopRequested(jobStopRequested)
    {
    }
    ~ExportJob()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }

    wxPrintout& printout;
    const wxString& title;
    const std::function<bool()>& stopRequested;
    // Its own, so that the print context set here is no other print data's.
    wxPrintData data;
    std::unique_ptr<wxPrinterDC> dc;
    // The export's surface, kept past the operation's end: closing the file is the last write,
    // and only the surface's status tells whether it went through.
    cairo_surface_t* surface = nullptr;
    int firstPage = 1;
    int lastPage = 0;
    bool failed = false;
    bool stopped = false;

    wxGtkPrintNativeData& Native() { return *static_cast<wxGtkPrintNativeData*>(data.GetNativeData()); }

    void Fail(GtkPrintOperation* operation)
    {
        failed = true;
        gtk_print_operation_cancel(operation);
    }
};

extern "C" void OnBeginPrint(GtkPrintOperation* operation, GtkPrintContext* context, gpointer data)
{
    auto& job = *static_cast<ExportJob*>(data);
    // As wxGtkPrinter::BeginPrint does, so that the DC is made from the same settings.
    job.Native().SetPrintConfig(gtk_print_operation_get_print_settings(operation));
    job.data.ConvertFromNative();
    job.Native().SetPrintContext(context);
    job.dc = std::make_unique<PdfPrinterDC>(job.data);
    if (!job.dc->IsOk())
    {
        job.Fail(operation);
        return;
    }
    cairo_surface_t* target = cairo_get_target(gtk_print_context_get_cairo_context(context));
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_PDF)
    {
        job.surface = cairo_surface_reference(target);
        cairo_pdf_surface_set_metadata(target, CAIRO_PDF_METADATA_TITLE, job.title.utf8_str());
        cairo_pdf_surface_set_metadata(target, CAIRO_PDF_METADATA_CREATOR, "reportprint");
    }
    if (!job.printout.SetUp(*job.dc))
    {
        job.Fail(operation);
        return;
    }
    job.printout.OnPreparePrinting();
    int from = 0, to = 0;
    job.printout.GetPageInfo(&job.firstPage, &job.lastPage, &from, &to);
    if (job.firstPage < 1 || job.lastPage < job.firstPage)
    {
        job.Fail(operation);
        return;
    }
    job.printout.OnBeginPrinting();
    gtk_print_operation_set_n_pages(operation, job.lastPage - job.firstPage + 1);
}

extern "C" void OnDrawPage(GtkPrintOperation* operation, GtkPrintContext*, gint pageIndex, gpointer data)
{
    auto& job = *static_cast<ExportJob*>(data);
    if (job.failed || job.stopped)
        return;
    if (job.stopRequested && job.stopRequested())
    {
        job.stopped = true;
        gtk_print_operation_cancel(operation);
        return;
    }
    const int page = job.firstPage + pageIndex;
    if (page == job.firstPage && !job.printout.OnBeginDocument(job.firstPage, job.lastPage))
    {
        job.Fail(operation);
        return;
    }
    if (job.printout.HasPage(page))
    {
        job.dc->StartPage();
        job.printout.OnPrintPage(page);
        job.dc->EndPage();
    }
    if (page == job.lastPage)
        job.printout.OnEndDocument();
}

extern "C" void OnEndPrint(GtkPrintOperation*, GtkPrintContext*, gpointer data)
{
    static_cast<ExportJob*>(data)->printout.OnEndPrinting();
}

// The default page setup of the operation: the paper and orientation of its settings, as
// wxGtkPrintDialog gives it to the printer dialog, without the paper's printable margins. GTK
// moves the drawing into those margins and wxGTK's printer DC moves it back by the left and top
// ones, where on a landscape page GTK had moved it by the portrait's bottom and left ones: an A4
// landscape page was drawn 7.9 mm (its bottom margin less its left one) too far right. The
// report's own margins are measured from the paper's edges.
void SetPageSetupFromSettings(GtkPrintOperation* operation, GtkPrintSettings* settings)
{
    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_orientation(setup, gtk_print_settings_get_orientation(settings));
    if (GtkPaperSize* paper = gtk_print_settings_get_paper_size(settings))
    {
        gtk_page_setup_set_paper_size(setup, paper);
        gtk_paper_size_free(paper);
    }
    gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_print_operation_set_default_page_setup(operation, setup);
    g_object_unref(setup);
}

PdfOutcome Export(ExportJob& job, const std::string& temporaryPath)
{
    job.data.ConvertToNative();
    GtkPrintOperation* operation = gtk_print_operation_new();
    GtkPrintSettings* settings = job.Native().GetPrintConfig();
    gtk_print_operation_set_print_settings(operation, settings);
    SetPageSetupFromSettings(operation, settings);
    gtk_print_operation_set_export_filename(operation, temporaryPath.c_str());
    g_signal_connect(operation, "begin-print", G_CALLBACK(OnBeginPrint), &job);
    g_signal_connect(operation, "draw-page", G_CALLBACK(OnDrawPage), &job);
    g_signal_connect(operation, "end-print", G_CALLBACK(OnEndPrint), &job);

    GError* error = nullptr;
    const GtkPrintOperationResult result =
        gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_EXPORT, nullptr, &error);
    if (error)
        g_error_free(error);
    job.printout.SetDC(nullptr);
    job.dc.reset();
    job.Native().SetPrintContext(nullptr);
    g_object_unref(operation);

    if (job.stopped)
        return PdfOutcome::Stopped;
    const bool written = result == GTK_PRINT_OPERATION_RESULT_APPLY && !job.failed && job.surface &&
                         cairo_surface_status(job.surface) == CAIRO_STATUS_SUCCESS;
    return written ? PdfOutcome::Written : PdfOutcome::Failed;
}

// What a PDF replaces: the file to write, and the mode and owner it takes when one stands there.
struct PdfTarget
{
    std::string path;
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// False when path names what a PDF must not replace: a device, FIFO, socket or folder, also
// through a link (/dev/stdout, /proc/self/fd/N), or a link that leads nowhere. A link to a
// regular file stays a link: the file it leads to is the one replaced.
bool FindTarget(const std::string& path, PdfTarget& target)
{
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0)
    {
        target.path = path;
        return true;
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    if (S_ISLNK(link.st_mode))
    {
        char* const resolved = realpath(path.c_str(), nullptr);
        if (!resolved)
            return false;
        target.path = resolved;
        std::free(resolved);
    }
    else
        target.path = path;
    target.exists = true;
    target.mode = status.st_mode & 07777;
    target.owner = status.st_uid;
    target.group = status.st_gid;
    return true;
}

// True when the file ends with the PDF trailer and the cross-reference table stands at the offset
// the trailer gives, which cairo counts from the bytes it wrote: so no byte is missing before the
// table, and the end is there. cairo 1.16 loses the status of its last writes (its PDF surface's
// finish gathers the stream's close status and then returns another), so a file cut short by a
// file-size limit or a full disk at its last few kilobytes was taken as complete.
bool IsCompletePdf(int fd)
{
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const off_t size = status.st_size;
    static constexpr std::string_view kEnd = "\n%%EOF\n";
    static constexpr std::string_view kStartXref = "startxref\n";
    static constexpr std::string_view kXref = "xref\n";
    char tail[64];
    const off_t tailSize = std::min<off_t>(size, sizeof tail);
    if (pread(fd, tail, static_cast<std::size_t>(tailSize), size - tailSize) != tailSize)
        return false;
    const std::string_view text(tail, static_cast<std::size_t>(tailSize));
    if (text.size() < kEnd.size() || text.substr(text.size() - kEnd.size()) != kEnd)
        return false;
    const std::size_t start = text.rfind(kStartXref);
    if (start == std::string_view::npos)
        return false;
    const std::string_view digits =
        text.substr(start + kStartXref.size(), text.size() - kEnd.size() - start - kStartXref.size());
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const off_t offset = std::strtoll(std::string(digits).c_str(), nullptr, 10);
    char xref[kXref.size()];
    return offset < size && pread(fd, xref, sizeof xref, offset) == static_cast<ssize_t>(sizeof xref) &&
           std::string_view(xref, sizeof xref) == kXref;
}

bool CloseChecked(int fd)
{
    // Linux releases the descriptor whatever close returns, so it is never closed again.
    return close(fd) == 0;
}

// The export's file, opened again to be read: GTK named it, and cairo wrote and closed it.
int OpenWritten(const std::string& temporaryPath)
{
    return open(temporaryPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

PdfOutcome ExportInto(wxPrintout& printout, const wxPrintData& paper, const std::string& temporaryPath,
                      const wxString& title, const std::function<bool()>& stopRequested)
{
    ExportJob job(printout, title, stopRequested);
    job.data.SetPaperId(paper.GetPaperId());
    job.data.SetPaperSize(paper.GetPaperSize());
    job.data.SetOrientation(paper.GetOrientation());
    job.data.SetQuality(paper.GetQuality());
    PdfOutcome outcome;
    {
        const FastPdfCompression fast;
        outcome = Export(job, temporaryPath);
    }
    // A stop asked for while the file was closed still leaves no PDF.
    if (outcome == PdfOutcome::Written && stopRequested && stopRequested())
        outcome = PdfOutcome::Stopped;
    return outcome;
}

// The older file's owner, as far as this user may give it (a group of its own, root any owner),
// then its mode: chown drops the set-ID bits, so the mode comes after it.
bool TakeModeAndOwner(int fd, const PdfTarget& target)
{
    if (fchown(fd, target.owner, target.group) != 0)
        (void)fchown(fd, static_cast<uid_t>(-1), target.group);
    return fchmod(fd, target.mode) == 0;
}

// Complete, with the older file's mode and owner, and on the disk before it takes the name.
bool FinishFile(const std::string& temporaryPath, const PdfTarget& target)
{
    const int fd = OpenWritten(temporaryPath);
    if (fd < 0)
        return false;
    const bool finished =
        IsCompletePdf(fd) && (!target.exists || TakeModeAndOwner(fd, target)) && fsync(fd) == 0;
    return CloseChecked(fd) && finished;
}

// Every byte of fd from its start to standard output. A reader that has gone makes the write fail
// with EPIPE: the program ignores SIGPIPE from its start (app/standard_streams.h).
bool CopyToStandardOutput(int fd)
{
    char buffer[1 << 16];
    for (off_t offset = 0;;)
    {
        const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        offset += got;
        if (!WriteAll(STDOUT_FILENO, std::string_view(buffer, static_cast<std::size_t>(got))))
            return false;
    }
}

// Standard output may be a pipe, which takes no temporary name and no rename: the PDF is made in
// a file of the temporary folder that only this user can read, and copied out once complete.
PdfOutcome WritePdfToStandardOutput(wxPrintout& printout, const wxPrintData& paper, const wxString& title,
                                    const std::function<bool()>& stopRequested)
{
    const char* const folder = std::getenv("TMPDIR");
    std::string temporaryPath = std::string(folder && *folder ? folder : "/tmp") + "/reportprint-XXXXXX.pdf";
    const int created = mkostemps(temporaryPath.data(), 4, O_CLOEXEC);
    if (created < 0)
        return PdfOutcome::Failed;
    close(created);
    PdfOutcome outcome = ExportInto(printout, paper, temporaryPath, title, stopRequested);
    const int fd = outcome == PdfOutcome::Written ? OpenWritten(temporaryPath) : -1;
    unlink(temporaryPath.c_str());
    if (outcome != PdfOutcome::Written)
        return outcome;
    if (fd < 0)
        return PdfOutcome::Failed;
    const bool copied = IsCompletePdf(fd) && CopyToStandardOutput(fd);
    close(fd);
    return copied ? PdfOutcome::Written : PdfOutcome::Failed;
}

}  // namespace

PdfOutcome WritePdf(wxPrintout& printout, const wxPrintData& paper, const std::string& path, const wxString& title,
                    const std::function<bool()>& stopRequested)
{
    if (path == kPdfToStandardOutput)
        return WritePdfToStandardOutput(printout, paper, title, stopRequested);
    PdfTarget target;
    if (!FindTarget(path, target))
        return PdfOutcome::Failed;
    std::string temporaryPath;
    const int fd = CreateTemporaryFileBeside(target.path, temporaryPath);
    if (fd < 0)
        return PdfOutcome::Failed;
    // The older file's content may be private: so is the new one's until it has that file's mode.
    const bool hidden = !target.exists || fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    close(fd);

    PdfOutcome outcome =
        hidden ? ExportInto(printout, paper, temporaryPath, title, stopRequested) : PdfOutcome::Failed;
    if (outcome == PdfOutcome::Written &&
        !(FinishFile(temporaryPath, target) && rename(temporaryPath.c_str(), target.path.c_str()) == 0))
        outcome = PdfOutcome::Failed;
    if (outcome != PdfOutcome::Written)
        unlink(temporaryPath.c_str());
    return outcome;
}
