/*
 * Walks the arguments once, in the order the option parser reads them, and blots out password
 * values in place. RememberProcessArguments stores only the pointer, so the array must outlive the
 * later HideProcessPassword call, which does nothing if no array was stored.
 */
#include "app/process_arguments.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

int g_argc = 0;
char** g_argv = nullptr;

// The options that take a value, by short and by long name; "help" is the only switch.
constexpr const char* kShortValueOptions = "spuacdfPo";
constexpr const char* kLongValueOptions[] = {"server", "port",   "user",    "password",     "host",
                                             "database", "file", "socket", "ssl-ca", "ssl-cert",
                                             "ssl-key",  "defaults-file", "param", "pdf"};

bool IsLongValueOption(const std::string& name)
{
    for (const char* option : kLongValueOptions)
        if (name == option)
            return true;
    return false;
}

bool IsOptionNameByte(char c, bool isLong)
{
    // The cast matters because isalnum is undefined for negative values, which a non-ASCII char
    // can have.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '?' || (isLong && c == '-');
}

void Overwrite(char* value)
{
    // Stops at the terminator, so the string keeps its length and neighbouring arguments stay
    // intact.
    for (; *value != '\0'; ++value)
        *value = 'x';
}

}  // namespace

void HidePasswordValues(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            return;
        if (arg[0] != '-' || arg[1] == '\0')
            continue;

        const bool isLong = arg[1] == '-' && arg[2] != '\0';
        char* name = arg + (isLong ? 2 : 1);
        bool takesValue = false;
        bool isPassword = false;
        char* rest = name;
        if (isLong)
        {
            while (IsOptionNameByte(*rest, true))
                ++rest;
            // For "--password=x" the scan stops at "=", giving the name "password" and leaving
            // rest on the separator.
            const std::string longName(name, rest);
            takesValue = IsLongValueOption(longName);
            isPassword = longName == "password";
        }
        else
        {
            // Short names are single letters, and the parser takes the longest declared
            // prefix, so the option is the first letter and the rest is its value.
            takesValue = IsOptionNameByte(*name, false) && std::strchr(kShortValueOptions, *name);
            isPassword = *name == 'a';
            rest = name + 1;
        }
        if (!takesValue)
            continue;

        // Taking the next argument also advances i, even if it starts with a hyphen: in "-u -a",
        // "-a" is the value of "u", not a password option. The pointer stays null when the option
        // comes last without a value.
        char* value = nullptr;
        if (*rest == '=' || *rest == ':')
            value = rest + 1;
        else if (*rest != '\0')
            value = rest;
        else if (i + 1 < argc)
            value = argv[++i];
        if (isPassword && value != nullptr)
            Overwrite(value);
    }
}

void RememberProcessArguments(int argc, char** argv)
{
    g_argc = argc;
    g_argv = argv;
}

void HideProcessPassword()
{
    if (g_argv != nullptr)
        HidePasswordValues(g_argc, g_argv);
}
