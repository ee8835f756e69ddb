#include "app/report_print_app.h"

#include "app/library_log.h"
#include "app/private_display.h"
#include "app/progress_window.h"
#include "app/terminal_messages.h"
#include "print/print_texts.h"
#include "print/printing.h"
#include "print/report_printing.h"
#include "report/interruption.h"
#include "settings/log_file.h"
#include "text/screen_text.h"
#include "text/terminal_text.h"

#include <gtk/gtk.h>

#include <clocale>
#include <new>

#include <wx/msgdlg.h>
#include <wx/msgout.h>

namespace {

constexpr const char* kLogFailureCaption = "Message";

extern "C" gboolean TitleMessageDialog(GSignalInvocationHint*, guint, const GValue* values, gpointer)
{
    auto* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (GTK_IS_MESSAGE_DIALOG(object))
        gtk_window_set_title(GTK_WINDOW(object), kLogFailureCaption);
    return TRUE;
}

// wxGTK gives the GTK box no title when the caption is wxWidgets' default, "Message", which
// is just this box's caption; so the title goes to the box's window as it is realized.
void ShowLogFailureBox(const std::string& text)
{
    const guint realize = g_signal_lookup("realize", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(realize, 0, TitleMessageDialog, nullptr, nullptr);
    wxMessageBox(ScreenText(text), kLogFailureCaption, wxOK | wxCENTRE, nullptr);
    g_signal_remove_emission_hook(realize, hook);
}

// What the user sees of the run is message boxes. On Unix wxWidgets prints the usage of a GUI
// program to stderr, which nobody reads when the program is started from a desktop. The entries
// of "error.log" go to stderr as well, for a terminal that started the program; so do wxWidgets'
// own messages, which would otherwise stand in boxes of their own, one for each time wxWidgets
// says the same, even where no user can answer them.
void ShowMessagesInBoxes()
{
    delete wxMessageOutput::Set(new wxMessageOutputMessageBox);
    SetLogFailureHandler(ShowLogFailureBox);
    SetErrorLogEcho([](const std::string& message) { WriteTerminalBytes(stderr, message + "\n"); });
    LogLibraryMessages();
}

// A run that writes a PDF has no one to answer a box: on a display, or on the private X server
// of a run without one, a usage box for a missing settings file kept it waiting for ever.
void ShowMessagesOnTerminal()
{
    delete wxMessageOutput::Set(new TerminalMessages);
    SetLogFailureHandler([](const std::string& text) { WriteTerminalBytes(stderr, text + "\n"); });
    SetErrorLogEcho([](const std::string& message) { WriteTerminalBytes(stderr, message + "\n"); });
    LogLibraryMessages();
}

}  // namespace

ReportPrintApp::ReportPrintApp() = default;
ReportPrintApp::~ReportPrintApp() = default;

bool ReportPrintApp::OnInit()
{
    // wxWidgets keeps GTK from setting the locale, so GTK's own windows (the printer dialog) would
    // stay English on any desktop. Only the messages follow the environment: bytes, numbers and
    // the program's own texts stay as they are in the C locale.
    std::setlocale(LC_MESSAGES, "");
    if (AsksForPdf(argc, argv))
        ShowMessagesOnTerminal();
    else
        ShowMessagesInBoxes();
    // Before any print window exists: they take their texts from the catalogue when built.
    UseRussianPrintTexts();
    const RunOutcome outcome = m_run.MakeAndOutputReport(argc, argv, *this);
    m_exitStatus = outcome.exitStatus;
    return outcome.previewOpen;
}

int ReportPrintApp::OnExit()
{
    m_run.ForgetOptionTexts();
    // Here, once the windows are gone: wxWidgets deletes the application object only after
    // it has freed its stock pens, brushes and fonts and its picture handlers (wxEntryCleanup).
    m_printing.reset();
    return 0;
}

bool ReportPrintApp::CallOnInit()
{
    m_previewOpen = OnInit();
    return true;
}

int ReportPrintApp::OnRun()
{
    if (m_previewOpen)
    {
        wxApp::OnRun();
        if (m_printing && m_printing->RanOutOfMemory())
            m_exitStatus = kNothingMade;
    }
    return m_exitStatus;
}

bool ReportPrintApp::OnExceptionInMainLoop()
{
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        // Instead of wxWidgets' "Unhandled unknown exception" and an abort.
        WriteLogLine("Not enough memory to go on", kErrorLog);
        m_exitStatus = kNothingMade;
        return false;
    }
    catch (...)
    {
        return wxApp::OnExceptionInMainLoop();
    }
}

void ReportPrintApp::CommandLineParsed(bool) {}

bool ReportPrintApp::PreparePrinting(PrintMethod method, const std::string& caption,
                                     const std::string& headerTemplate, const std::string& footerTemplate,
                                     const std::string& reportCharset, const std::string& templatePath)
{
    m_unattended = method == PrintMethod::Pdf;
    if (m_unattended)
    {
        SetLogFailureHandler([](const std::string& text) { WriteTerminalBytes(stderr, text + "\n"); });
        LogLibraryAssertions();
    }
    // The preview window that asked for the report again shows it, and its printouts call back
    // into this printing object.
    if (m_remaking && m_printing)
    {
        SetUpPrinting(*m_printing, caption, headerTemplate, footerTemplate, reportCharset, templatePath);
        return true;
    }
    m_printing = CreatePrinting(caption, headerTemplate, footerTemplate, reportCharset, templatePath);
    if (method == PrintMethod::Preview)
        m_printing->SetRemake([this] { return RemakeReport(); });
    return true;
}

bool ReportPrintApp::RemakeReport()
{
    m_remaking = true;
    const bool remade = m_run.RemakeReport(*this, m_exitStatus);
    m_remaking = false;
    return remade;
}

std::unique_ptr<RowProgress> ReportPrintApp::MakeRowProgress(const wxString& title)
{
    if (m_unattended)
        return MakeTerminalProgress(stderr);
    return std::make_unique<ProgressWindow>(title, m_progress);
}

StatementWait& ReportPrintApp::StatementWaiting()
{
    if (m_unattended)
        return m_unwatchedWait;
    return m_statementWait;
}

bool ReportPrintApp::OutputReport(PrintMethod method, const ReportSource& report,
                                  const ReportPageSetup& pageSetup, const std::string& pdfPath)
{
    return ::OutputReport(m_printing, method, report, pageSetup, pdfPath, [] { return InterruptionRequested(); });
}
