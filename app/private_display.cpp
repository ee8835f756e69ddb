#include "app/private_display.h"

#include "app/command_line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/cmdline.h>
#include <wx/intl.h>
#include <wx/msgout.h>

namespace {

// Xvfb started, measured here, in about 0.2 s; a loaded machine may take much longer.
constexpr int kStartMilliseconds = 30000;

class SilentOutput : public wxMessageOutput
{
protected:
    void Output(const wxString&) override {}
};

[[noreturn]] void RunServer(pid_t parent, int numberFd)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
    // Its own session: Ctrl+C on the terminal would otherwise end it before the run could give up
    // its PDF cleanly.
    setsid();
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0)
    {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
    }
    // The run ignores SIGPIPE (app/standard_streams.h), which exec would hand on to the server.
    signal(SIGPIPE, SIG_DFL);
    // The pipe's end was made close-on-exec; the server needs a copy that stays open.
    const int fd = dup(numberFd);
    const std::string fdText = std::to_string(fd);
    // -noreset: the display probe and GTK connect one after the other, and a server that resets when
    // its last client leaves refuses the second.
    execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
}

// The display number that the server writes once it is ready, or an empty text.
std::string ReadDisplayNumber(int fd)
{
    std::string number;
    pollfd ready{fd, POLLIN, 0};
    for (;;)
    {
        const int polled = poll(&ready, 1, kStartMilliseconds);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return {};
        char buffer[32];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        number.append(buffer, static_cast<std::size_t>(got));
        if (number.find('\n') != std::string::npos)
            break;
    }
    number.resize(number.find('\n'));
    return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos ? number : std::string();
}

}  // namespace

bool AsksForPdf(int argc, wchar_t** argv)
{
    wxMessageOutput* const previous = wxMessageOutput::Set(new SilentOutput);
    bool asks = false;
    {
        wxCmdLineParser parser(argc, argv);
        DeclareOptions(parser);
        // The options before an error keep their values, as in the run's own parse.
        if (parser.Parse(false) != -1)
            asks = parser.Found(wxGetTranslation("pdf"));
    }
    delete wxMessageOutput::Set(previous);
    return asks;
}

bool PrivateDisplay::Start()
{
    Stop();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        RunServer(parent, fds[1]);
    close(fds[1]);
    if (pid < 0)
    {
        close(fds[0]);
        return false;
    }
    m_pid = pid;
    const std::string number = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty())
    {
        Stop();
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

void PrivateDisplay::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    m_pid = -1;
}
