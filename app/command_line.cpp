#include "app/command_line.h"

#include "text/screen_text.h"

#include <climits>

#include <wx/cmdline.h>
#include <wx/intl.h>
#include <wx/msgout.h>

namespace {

constexpr long kHighestPort = 65535;

// The options are declared in a table of our own rather than wxWidgets' wxCmdLineEntryDesc:
// that struct holds const char* texts, which wxWidgets decodes in the C library's locale, and
// the program never sets one, so the Russian descriptions would not survive. The wide texts are
// added to the parser one entry at a time.
struct OptionDeclaration
{
    const wchar_t* shortName;
    const wchar_t* longName;
    const wchar_t* description;
    wxCmdLineEntryType kind;
    wxCmdLineParamType type;
    int flags;
};

// Two descriptions begin with a tab, so that they stand one tab further right in the usage.
const OptionDeclaration kOptions[] = {
    {L"h", L"help", L"\tэто окно", wxCMD_LINE_SWITCH, wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {L"", L"version", L"\tназвание и версия программы", wxCMD_LINE_SWITCH, wxCMD_LINE_VAL_NONE, 0},
    {L"s", L"server", L"ip или имя компьютера с mysql сервером(localhost)", wxCMD_LINE_OPTION,
     wxCMD_LINE_VAL_STRING, 0},
    {L"p", L"port", L"порт mysql сервера(3306)", wxCMD_LINE_OPTION, wxCMD_LINE_VAL_NUMBER, 0},
    {L"u", L"user", L"имя пользователя(root)", wxCMD_LINE_OPTION, wxCMD_LINE_VAL_STRING, 0},
    {L"a", L"password", L"пароль пользователя", wxCMD_LINE_OPTION, wxCMD_LINE_VAL_STRING, 0},
    {L"c", L"host", L"ip или имя компьютера для авторизации(localhost)", wxCMD_LINE_OPTION,
     wxCMD_LINE_VAL_STRING, 0},
    {L"d", L"database", L"название базы(mysql)", wxCMD_LINE_OPTION, wxCMD_LINE_VAL_STRING, 0},
    {L"f", L"file", L"\tфайл с настройками для печати(report01.ini)", wxCMD_LINE_OPTION,
     wxCMD_LINE_VAL_STRING, 0},
    {L"o", L"pdf", L"записать отчёт в PDF-файл, без окон и диалогов", wxCMD_LINE_OPTION, wxCMD_LINE_VAL_STRING, 0},
    {L"", L"socket", L"сокет сервера вместо TCP", wxCMD_LINE_OPTION, wxCMD_LINE_VAL_STRING, 0},
    {L"", L"ssl", L"\tсоединение только через TLS", wxCMD_LINE_SWITCH, wxCMD_LINE_VAL_NONE, 0},
    {L"", L"ssl-ca", L"сертификат центра сертификации (TLS)", wxCMD_LINE_OPTION, wxCMD_LINE_VAL_STRING, 0},
    {L"", L"ssl-cert", L"сертификат клиента (TLS)", wxCMD_LINE_OPTION, wxCMD_LINE_VAL_STRING, 0},
    {L"", L"ssl-key", L"ключ клиента (TLS)", wxCMD_LINE_OPTION, wxCMD_LINE_VAL_STRING, 0},
    {L"", L"ssl-verify-server-cert", L"проверять сертификат и имя сервера", wxCMD_LINE_SWITCH,
     wxCMD_LINE_VAL_NONE, 0},
    {L"", L"defaults-file", L"файл параметров соединения, группы [client] и [reportprint]",
     wxCMD_LINE_OPTION, wxCMD_LINE_VAL_STRING, 0},
    {L"P", L"param", L"параметр отчёта ИМЯ=ЗНАЧЕНИЕ для ${ИМЯ} (можно несколько)", wxCMD_LINE_OPTION,
     wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE},
};

// An empty text is never looked up: a loaded catalogue answers it with its own header.
wxString Translated(const wchar_t* text) { return *text ? wxGetTranslation(wxString(text)) : wxString(); }

// The value of a text option as the bytes that were typed, or its default, which passes through
// the translation lookup like every other declared text.
std::string TakeText(const wxCmdLineParser& parser, const char* longName, const char* defaultText)
{
    wxString value;
    // An empty text is never looked up: a loaded catalogue answers it with its own header.
    if (!parser.Found(wxGetTranslation(longName), &value) && *defaultText != '\0')
        value = wxGetTranslation(defaultText);
    return BytesFromWxString(value);
}

// A port above the largest TCP port would wrap into another port (98701 into 33165).
bool IsAcceptedPort(long port)
{
    return port >= INT_MIN && port <= kHighestPort;
}

void ShowOutOfRangePort(const wxCmdLineParser& parser, long port)
{
    const wxString message =
        wxString::Format(wxGetTranslation("'%s' is not a correct numeric value for option '%s'."),
                         wxString::Format("%ld", port), wxGetTranslation("port"));
    if (wxMessageOutput* output = wxMessageOutput::Get())
        output->Printf("%s%s\n", parser.GetUsageString(), message);
}

}  // namespace

std::string ProgramVersion()
{
    return "reportprint " REPORTPRINT_VERSION;
}

wxString ProgramLogo()
{
    return Translated(L"ПЕЧАТЬ НА ПРИНТЕРЕ РЕЗУЛЬТАТОВ ЗАПРОСА К MySQL СЕРВЕРУ\n") +
           Translated(L"Версия 1.1\n") +
           Translated(L"Разработка: команда проекта reportprint, 2026\n");
}

void DeclareOptions(wxCmdLineParser& parser)
{
    for (const OptionDeclaration& option : kOptions)
    {
        if (option.kind == wxCMD_LINE_SWITCH)
            parser.AddSwitch(Translated(option.shortName), Translated(option.longName),
                             Translated(option.description), option.flags);
        else
            parser.AddOption(Translated(option.shortName), Translated(option.longName),
                             Translated(option.description), option.type, option.flags);
    }
    parser.SetLogo(ProgramLogo());
}

CommandLineValues TakeOptionValues(const wxCmdLineParser& parser)
{
    CommandLineValues values;
    values.server = TakeText(parser, "server", "localhost");
    long port = 0;
    if (parser.Found(wxGetTranslation("port"), &port))
    {
        if (IsAcceptedPort(port))
            values.port = static_cast<int>(port);
        else
            ShowOutOfRangePort(parser, port);
    }
    values.user = TakeText(parser, "user", "root");
    values.password = TakeText(parser, "password", "");
    values.host = TakeText(parser, "host", "localhost");
    values.database = TakeText(parser, "database", "mysql");
    values.settingsPath = TakeText(parser, "file", "ini//report01.ini");
    values.pdf = parser.Found(wxGetTranslation("pdf"));
    values.pdfPath = TakeText(parser, "pdf", "");
    return values;
}

std::vector<std::pair<std::string, std::string>> TakeParameterArguments(const wxCmdLineParser& parser)
{
    std::vector<std::pair<std::string, std::string>> parameters;
    const wxString name = wxGetTranslation("param");
    for (const wxCmdLineArg& argument : parser.GetArguments())
    {
        if (argument.GetKind() != wxCMD_LINE_OPTION || argument.GetLongName() != name)
            continue;
        const std::string given = BytesFromWxString(argument.GetStrVal());
        const std::size_t equals = given.find('=');
        if (equals == std::string::npos)
            parameters.emplace_back(given, std::string());
        else
            parameters.emplace_back(given.substr(0, equals), given.substr(equals + 1));
    }
    return parameters;
}

ConnectionOptions TakeConnectionOptions(const wxCmdLineParser& parser)
{
    ConnectionOptions options;
    options.socket = TakeText(parser, "socket", "");
    options.tls.ssl = parser.Found(wxGetTranslation("ssl"));
    options.tls.sslCa = TakeText(parser, "ssl-ca", "");
    options.tls.sslCert = TakeText(parser, "ssl-cert", "");
    options.tls.sslKey = TakeText(parser, "ssl-key", "");
    options.tls.verifyServerCert = parser.Found(wxGetTranslation("ssl-verify-server-cert"));
    options.defaultsFile = TakeText(parser, "defaults-file", "");
    // What the command line does not give, the option file may; the built-in defaults come last.
    long port = 0;
    options.fromFile.server = !parser.Found(wxGetTranslation("server"));
    options.fromFile.port = !(parser.Found(wxGetTranslation("port"), &port) && IsAcceptedPort(port));
    options.fromFile.user = !parser.Found(wxGetTranslation("user"));
    options.fromFile.password = !parser.Found(wxGetTranslation("password"));
    options.fromFile.database = !parser.Found(wxGetTranslation("database"));
    return options;
}

void ShowMissingFileUsage(wxCmdLineParser& parser, const std::string& settingsPath)
{
    parser.SetLogo(Translated(L"Файл ") + ScreenText(settingsPath) + Translated(L" не существует.\n\n") +
                   ProgramLogo());
    parser.Usage();
}
