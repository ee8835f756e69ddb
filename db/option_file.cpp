/*
 * Reads option files in the format of the MySQL client and merges what they say into the login and
 * options of a connection. ReadOptionFile turns the text, with its includes, into a flat list of
 * names and values in file order. ConnectionFromOptionFile folds that list so that a later line
 * overrides an earlier one, and gathers the names it does not know as text for Connector/C.
 * TakeOptionFile then fills in what the options leave to the file. InMemoryOptionFile gives such
 * text a path, for a library that reads options only from a file. A failed read leaves its reason
 * in the error log.
 */
#include "db/option_file.h"

#include "settings/file_io.h"
#include "settings/log_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How deep "!include" may nest, as in the client: a file that includes itself stops there.
constexpr int kMostIncludeLevels = 10;

// The groups Connector/C reads besides its own group, which is the program's name.
constexpr std::string_view kGroups[] = {"client", "client-server", "client-mariadb", "reportprint"};

// Takes the character as it is, so a byte above 0x7F, negative where char is signed, needs no
// cast, and the process's locale has no say.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The result is a view into the caller's buffer, which has to outlive it.
std::string_view TrimmedRight(std::string_view text)
{
    while (!text.empty() && IsCSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsCSpace(text.front()))
        text.remove_prefix(1);
    return TrimmedRight(text);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the file's spelling is lowered, so the entries of kGroups have to stay in lower case:
// "[Client]" is read.
bool IsGroupRead(std::string_view name)
{
    return std::any_of(std::begin(kGroups), std::end(kGroups), [name](std::string_view group) {
        // The sizes are compared first because std::equal reads as many characters of the name as
        // the group has.
        return group.size() == name.size() &&
               std::equal(group.begin(), group.end(), name.begin(), [](char a, char b) { return a == LowerAscii(b); });
    });
}

// The path as the client names it in its messages: absolute, with links resolved where it exists.
std::string AbsolutePath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return resolved;
    char folder[PATH_MAX];
    // A path that is empty or already absolute, or a working folder that cannot be found, leaves
    // the path as it was given.
    if (path.empty() || path[0] == '/' || !getcwd(folder, sizeof folder))
        return path;
    return std::string(folder) + "/" + path;
}

// The whole content of the file; false when it cannot be opened or read, or is a folder (which
// opens, and then reads as nothing). A pipe is read to its end, as from "<(...)" of a shell.
bool ReadFileText(const std::string& path, std::string& text)
{
    // The C call would stop at the zero byte and open a file of a shorter name.
    if (path.find('\0') != std::string::npos)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // From here on the result is only collected, so that the descriptor is closed on every
    // outcome.
    bool read = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    text.clear();
    read = read && ReadAllFrom(fd, text);
    ::close(fd);
    return read;
}

// The line up to a "#" that stands outside quotes; within quotes a backslash keeps the next quote.
std::string_view WithoutEndComment(std::string_view line)
{
    // Holds the quote character that is open, or 0 outside quotes. The other kind of quote is
    // plain text meanwhile, as the apostrophe in "it's" is. A quote that is never closed keeps
    // every "#" to the end of the line.
    char quote = 0;
    bool escaped = false;
    for (std::size_t at = 0; at < line.size(); ++at)
    {
        const char c = line[at];
        if ((c == '\'' || c == '"') && !escaped)
        {
            if (!quote)
                quote = c;
            else if (quote == c)
                quote = 0;
        }
        if (!quote && c == '#')
            return line.substr(0, at);
        // True only for the character right after a backslash that is not itself escaped. In "a\\"
        // the second backslash is escaped, so the quote after it closes the text and a "#" further
        // on starts a comment.
        escaped = quote && c == '\\' && !escaped;
    }
    return line;
}

// Trims the blanks, drops one pair of quotes and then resolves the escapes, which count without
// quotes too. Blanks inside the quotes stay part of the value.
std::string UnquotedValue(std::string_view value)
{
    value = Trimmed(value);
    // Both ends must be the same quote, and the size test keeps a lone quote from counting as its
    // own partner.
    if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.front() == value.back())
        value = value.substr(1, value.size() - 2);
    std::string read;
    for (std::size_t at = 0; at < value.size(); ++at)
    {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[at] != '\\' || at + 1 == value.size())
        {
            read += value[at];
            continue;
        }
        const char escaped = value[++at];
        switch (escaped)
        {
        case 'n': read += '\n'; break;
        case 't': read += '\t'; break;
        case 'r': read += '\r'; break;
        case 'b': read += '\b'; break;
        case 's': read += ' '; break;
        case '"':
        case '\'':
        case '\\': read += escaped; break;
        // An unknown escape keeps its backslash: C:\data stays as written, while the \n of C:\new
        // becomes a line feed.
        default: read += '\\'; read += escaped; break;
        }
    }
    return read;
}

// Underscores are replaced first, so that both spellings of the prefix match: "loose_ssl_ca"
// becomes "loose-ssl-ca" and then "ssl-ca". Upper case is kept, and MeaningOf compares exactly.
std::string OptionName(std::string_view written)
{
    std::string name(written);
    std::replace(name.begin(), name.end(), '_', '-');
    constexpr std::string_view kLoose = "loose-";
    if (name.compare(0, kLoose.size(), kLoose) == 0)
        name.erase(0, kLoose.size());
    return name;
}

// The argument of a directive when the line starts with it and a blank follows ("!include" at
// the end of a line counts as followed by one); nullopt when it does not start so.
std::optional<std::string_view> DirectiveArgument(std::string_view rest, std::string_view keyword)
{
    // The blank is what tells the two directives apart: "includedir /etc/x" begins with "include"
    // too, but a "d" follows it.
    if (rest.compare(0, keyword.size(), keyword) != 0 ||
        (rest.size() > keyword.size() && !IsCSpace(rest[keyword.size()])))
        return std::nullopt;
    return Trimmed(rest.substr(keyword.size()));
}

// Walks a file and its includes recursively, appending to the caller's list as it goes, so the
// options of an included file land where the directive stands. Options read before an error stay
// in the list.
class OptionFileReader
{
public:
    explicit OptionFileReader(std::vector<OptionFileLine>& options) : m_options(options) {}

    // False after the log line for a line that is not an option file's.
    bool ReadText(std::string_view text, const std::string& fileName, int level);

private:
    bool ReadIncludedFile(const std::string& path, int level);
    bool ReadIncludedFolder(const std::string& folder, int level);

    std::vector<OptionFileLine>& m_options;
};

bool OptionFileReader::ReadText(std::string_view text, const std::string& fileName, int level)
{
    // Local to each text: an included file starts without a group, and the including file goes on
    // in its own group afterwards.
    enum class Group { None, Read, Skipped } group = Group::None;
    int lineNumber = 0;
    for (std::size_t start = 0; start < text.size();)
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // After a last line without a line feed this lies past the end, which ends the loop.
        start = end + 1;
        ++lineNumber;
        const auto where = [&] { return fileName + " at line " + std::to_string(lineNumber); };

        while (!line.empty() && IsCSpace(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        // Handled before the group is looked at, so a directive takes effect under a skipped
        // group, or before the first one, as well.
        if (line.front() == '!')
        {
            // Past the limit a directive is passed over without a message, even a malformed one.
            // The first file has level 0, so the deepest one read has level 10.
            if (level >= kMostIncludeLevels)
                continue;
            const std::string_view rest = Trimmed(line.substr(1));
            // A directive with neither name matches nothing here and is ignored.
            for (const std::string_view keyword : {std::string_view("includedir"), std::string_view("include")})
            {
                const std::optional<std::string_view> argument = DirectiveArgument(rest, keyword);
                if (!argument)
                    continue;
                if (argument->empty())
                {
                    WriteLogLine("error: Wrong '!" + std::string(keyword) + "' directive in config file " + where(),
                                 kErrorLog);
                    return false;
                }
                const std::string path(*argument);
                if (!(keyword == "include" ? ReadIncludedFile(path, level + 1) : ReadIncludedFolder(path, level + 1)))
                    return false;
                break;
            }
            continue;
        }
        if (line.front() == '[')
        {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos)
            {
                WriteLogLine("error: Wrong group definition in config file: " + where(), kErrorLog);
                return false;
            }
            // For "[client]" the bracket closes at 7, and the 6 characters from 1 on are the name.
            // Whatever follows the bracket is ignored.
            group = IsGroupRead(TrimmedRight(line.substr(1, close - 1))) ? Group::Read : Group::Skipped;
            continue;
        }
        if (group == Group::None)
        {
            WriteLogLine("error: Found option without preceding group in config file: " + fileName +
                             " at line: " + std::to_string(lineNumber),
                         kErrorLog);
            return false;
        }
        if (group == Group::Skipped)
            continue;

        line = WithoutEndComment(line);
        // The first "=" splits the line, so a value may hold more of them. Without one, substr
        // takes the whole line as the name.
        const std::size_t equals = line.find('=');
        const std::string name = OptionName(TrimmedRight(line.substr(0, equals)));
        if (name.empty())
            continue;
        // A bare "ssl" has no value, while "ssl=" has an empty one; SwitchValue reads the first as
        // on and the second as off.
        if (equals == std::string_view::npos)
            m_options.push_back({name, std::nullopt});
        else
            m_options.push_back({name, UnquotedValue(line.substr(equals + 1))});
    }
    return true;
}

// An included file that cannot be read is skipped without a message; only a wrong line in one that
// was read gives false.
bool OptionFileReader::ReadIncludedFile(const std::string& path, int level)
{
    std::string text;
    return !ReadFileText(path, text) || ReadText(text, path, level);
}

// Needs a folder name that is not empty, which ReadText makes sure of. A folder that cannot be
// opened counts as one without files.
bool OptionFileReader::ReadIncludedFolder(const std::string& folder, int level)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return true;
    std::vector<std::string> names;
    constexpr std::string_view kExtension = ".cnf";
    while (const dirent* entry = ::readdir(listing))
    {
        const std::string_view name = entry->d_name;
        // The names are copied, since the next readdir may overwrite the entry.
        if (name.size() >= kExtension.size() && name.substr(name.size() - kExtension.size()) == kExtension)
            names.emplace_back(name);
    }
    ::closedir(listing);
    // readdir promises no order, and later lines win. The sort goes by bytes: "10.cnf" is read
    // before "9.cnf", so the latter prevails.
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    // Stops at the first file with a wrong line; an empty list gives true.
    return std::all_of(names.begin(), names.end(),
                       [&](const std::string& name) { return ReadIncludedFile(prefix + name, level); });
}

// How a line of the file bears on the connection.
enum class Meaning
{
    // Unknown here, and passed on to Connector/C as text.
    Other,
    Host,
    Port,
    User,
    Password,
    Database,
    Socket,
    Ssl,
    NoSsl,
    SslCa,
    SslCapath,
    SslCert,
    SslKey,
    Verify,
    NoVerify,
    // Known here, and passed on to nobody.
    Dropped,
};

// The client's names with Connector/C's aliases ("tls-*", "passwd", "db", ...).
struct KnownName
{
    std::string_view name;
    Meaning meaning;
};
constexpr KnownName kKnownNames[] = {
    {"host", Meaning::Host},
    {"servername", Meaning::Host},
    {"port", Meaning::Port},
    {"user", Meaning::User},
    {"password", Meaning::Password},
    {"passwd", Meaning::Password},
    {"database", Meaning::Database},
    {"db", Meaning::Database},
    {"socket", Meaning::Socket},
    {"ssl", Meaning::Ssl},
    {"enable-ssl", Meaning::Ssl},
    {"ssl-enforce", Meaning::Ssl},
    {"tls-enforce", Meaning::Ssl},
    {"skip-ssl", Meaning::NoSsl},
    {"disable-ssl", Meaning::NoSsl},
    {"ssl-ca", Meaning::SslCa},
    {"tls-ca", Meaning::SslCa},
    {"ssl-capath", Meaning::SslCapath},
    {"tls-capath", Meaning::SslCapath},
    {"ssl-cert", Meaning::SslCert},
    {"tls-cert", Meaning::SslCert},
    {"ssl-key", Meaning::SslKey},
    {"tls-key", Meaning::SslKey},
    {"ssl-verify-server-cert", Meaning::Verify},
    {"enable-ssl-verify-server-cert", Meaning::Verify},
    {"tls-verify-peer", Meaning::Verify},
    {"skip-ssl-verify-server-cert", Meaning::NoVerify},
    {"disable-ssl-verify-server-cert", Meaning::NoVerify},
    // A connection string would set the login and TLS past the program.
    {"connection", Meaning::Dropped},
};

// Expects a name from OptionName, since the table spells its names with dashes only.
Meaning MeaningOf(const std::string& name)
{
    for (const KnownName& known : kKnownNames)
        if (known.name == name)
            return known.meaning;
    return Meaning::Other;
}

// A bare switch is on; a value is on only as "1", "on" or "true" in any case, as the client reads it.
bool SwitchValue(const std::optional<std::string>& value)
{
    if (!value)
        return true;
    std::string lower(*value);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower == "1" || lower == "on" || lower == "true";
}

// Returns 0 for whatever is no port, which TakeOptionFile treats as none given. At most five
// digits reach strtoul, so it cannot overflow: "3306" gives 3306, "70000" and "+3306" give 0.
std::uint32_t PortValue(const std::string& value)
{
    if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned long port = std::strtoul(value.c_str(), nullptr, 10);
    return port <= 65535 ? static_cast<std::uint32_t>(port) : 0;
}

// The value in quotes with the escapes Connector/C reads, so that it reads back the same bytes.
std::string LibraryValue(const std::string& value)
{
    std::string quoted = "\"";
    for (const char c : value)
    {
        // A raw line feed would end the option's line early, and a single backslash would be read
        // as the start of an escape: a\b is written as "a\\b".
        switch (c)
        {
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        default: quoted += c; break;
        }
    }
    return quoted + "\"";
}

}  // namespace

bool ReadOptionFile(const std::string& path, std::vector<OptionFileLine>& options)
{
    std::string text;
    if (!ReadFileText(path, text))
    {
        WriteLogLine("Could not open required defaults file: " + AbsolutePath(path), kErrorLog);
        return false;
    }
    OptionFileReader reader(options);
    // Messages name this file by its absolute path, and included ones by the path their directive
    // gave.
    return reader.ReadText(text, AbsolutePath(path), 0);
}

OptionFileConnection ConnectionFromOptionFile(const std::vector<OptionFileLine>& options)
{
    OptionFileConnection file;
    for (const OptionFileLine& option : options)
    {
        const Meaning meaning = MeaningOf(option.name);
        // A bare option, such as "password" alone, leaves the value of an earlier line in place.
        const auto setText = [&option](std::string& into) {
            if (option.value)
                into = *option.value;
        };
        // Naming a TLS file also turns TLS on, so the order of lines counts: "skip-ssl" after
        // "ssl-ca=..." leaves it off, before it on.
        const auto setTlsFile = [&](std::string& into) {
            if (option.value)
            {
                into = *option.value;
                file.tls.ssl = true;
            }
        };
        switch (meaning)
        {
        case Meaning::Host: setText(file.host); break;
        case Meaning::Port:
            // An invalid port replaces an earlier valid one with 0, and the file then sets none.
            if (option.value)
                file.port = PortValue(*option.value);
            break;
        case Meaning::User: setText(file.user); break;
        case Meaning::Password: setText(file.password); break;
        case Meaning::Database: setText(file.database); break;
        case Meaning::Socket: setText(file.socket); break;
        case Meaning::Ssl: file.tls.ssl = SwitchValue(option.value); break;
        case Meaning::NoSsl: file.tls.ssl = false; break;
        case Meaning::SslCa: setTlsFile(file.tls.sslCa); break;
        case Meaning::SslCapath: setTlsFile(file.tls.sslCapath); break;
        case Meaning::SslCert: setTlsFile(file.tls.sslCert); break;
        case Meaning::SslKey: setTlsFile(file.tls.sslKey); break;
        case Meaning::Verify: file.tls.verifyServerCert = SwitchValue(option.value); break;
        case Meaning::NoVerify: file.tls.verifyServerCert = false; break;
        case Meaning::Dropped: break;
        case Meaning::Other:
            // Connector/C takes no bare option from a file of its own (it keeps the line feed in
            // the name), so a bare one is passed as it stands and means as little as before.
            if (file.otherOptions.empty())
                file.otherOptions = "[client]\n";
            // Written under the cleaned-up name and in file order. The group heading above goes in
            // once, before the first such option, so the text stays empty when there is none.
            file.otherOptions += option.name + (option.value ? "=" + LibraryValue(*option.value) : "") + "\n";
            break;
        }
    }
    return file;
}

void TakeOptionFile(const OptionFileConnection& file, ConnectionLogin& login, ConnectionOptions& options)
{
    // An empty value in the file never replaces what is there.
    const auto take = [](bool fromFile, const std::string& value, std::string& into) {
        if (fromFile && !value.empty())
            into = value;
    };
    take(options.fromFile.server, file.host, login.server);
    if (options.fromFile.port && file.port != 0)
        login.port = file.port;
    take(options.fromFile.user, file.user, login.user);
    take(options.fromFile.password, file.password, login.password);
    take(options.fromFile.database, file.database, login.database);
    take(options.socket.empty(), file.socket, options.socket);

    // As in the client, which reads the file's lines before the command line's options: its
    // TLS files are handed over when TLS is on in the end, and a file given on both sides is the
    // command line's.
    TlsOptions& tls = options.tls;
    // Settled before the file's paths are taken below, from the options' own files and the file's
    // final switch. A "skip-ssl" in the file cannot turn off TLS that the options ask for.
    tls.ssl = tls.ssl || !tls.sslCa.empty() || !tls.sslCert.empty() || !tls.sslKey.empty() || file.tls.ssl;
    if (tls.ssl)
    {
        // Each path is decided by itself, so a CA from the options can go with a certificate from
        // the file.
        take(tls.sslCa.empty(), file.tls.sslCa, tls.sslCa);
        take(tls.sslCapath.empty(), file.tls.sslCapath, tls.sslCapath);
        take(tls.sslCert.empty(), file.tls.sslCert, tls.sslCert);
        take(tls.sslKey.empty(), file.tls.sslKey, tls.sslKey);
    }
    // The file can turn the check on but not off.
    tls.verifyServerCert = tls.verifyServerCert || file.tls.verifyServerCert;
    options.otherOptions = file.otherOptions;
}

InMemoryOptionFile::InMemoryOptionFile(const std::string& text)
{
    // The file has no name on disk and is gone once its last descriptor or mapping is closed. With
    // MFD_CLOEXEC a program started by exec does not inherit it.
    m_fd = ::memfd_create("reportprint-options", MFD_CLOEXEC);
    const bool written = m_fd >= 0 && WriteAll(m_fd, text);
    if (!written)
    {
        // The reason is read before close, which may change errno.
        WriteLogLine(std::string("Could not hand the defaults file's settings to Connector/C: ") +
                         std::strerror(errno),
                     kErrorLog);
        if (m_fd >= 0)
            ::close(m_fd);
        // Keeps the destructor from closing the same number again, which might belong to another
        // file by then.
        m_fd = -1;
    }
}

InMemoryOptionFile::~InMemoryOptionFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Good only within this process and while the object lives. Opening the path starts a new read
// position at the beginning, although writing left that of m_fd at the end. After a failed
// constructor it ends in "-1" and names no file.
std::string InMemoryOptionFile::Path() const
{
    return "/proc/self/fd/" + std::to_string(m_fd);
}
