/*
 * Checks HidePasswordValues, which blanks a password in place inside the program's argument
 * strings. AfterHiding builds an argv over its own copy of a row's arguments, makes the call and
 * returns the changed strings, and the table compares them whole with the expected ones. A row
 * therefore fails both when a password survives and when a neighbouring argument is touched.
 */
#include "app/process_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> AfterHiding(std::vector<std::string> arguments)
{
    // The pointers refer to the strings' own buffers, so whatever is written through argv shows up
    // in the returned vector. Nothing may resize the strings or the vector before the call, or the
    // pointers would dangle. No null pointer ends this argv; the count alone gives its length.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    HidePasswordValues(static_cast<int>(argv.size()), argv.data());
    return arguments;
}

TEST(HidePasswordValues, OverwritesEveryFormOfThePasswordAndNothingElse)
{
    using Args = std::vector<std::string>;
    const struct
    {
        const char* name;
        Args before;
        // The value's length has to stay: secret becomes xxxxxx and pw becomes xx. A zero byte
        // written into a value would fail too, because std::string compares it like any other
        // character.
        Args after;
    } cases[] = {
        {"value in the next argument", {"rp", "-a", "secret"}, {"rp", "-a", "xxxxxx"}},
        {"value joined to the short name", {"rp", "-asecret"}, {"rp", "-axxxxxx"}},
        {"short name with =", {"rp", "-a=secret"}, {"rp", "-a=xxxxxx"}},
        {"short name with :", {"rp", "-a:secret"}, {"rp", "-a:xxxxxx"}},
        {"long name with =", {"rp", "--password=secret"}, {"rp", "--password=xxxxxx"}},
        {"long name with :", {"rp", "--password:secret"}, {"rp", "--password:xxxxxx"}},
        {"long name, value in the next argument", {"rp", "--password", "secret"}, {"rp", "--password", "xxxxxx"}},
        {"among other options", {"rp", "-s", "db", "-u", "bob", "-a", "pw", "-d", "stock"},
         {"rp", "-s", "db", "-u", "bob", "-a", "xx", "-d", "stock"}},
        {"-a as the value of another option is not a password", {"rp", "-u", "-a", "x"}, {"rp", "-u", "-a", "x"}},
        {"an option's joined value does not consume the next argument", {"rp", "-fx.ini", "-a", "pw"}, {"rp", "-fx.ini", "-a", "xx"}},
        {"the password given twice", {"rp", "-a", "one", "--password=two"}, {"rp", "-a", "xxx", "--password=xxx"}},
        {"after the help switch", {"rp", "-h", "-a", "pw"}, {"rp", "-h", "-a", "xx"}},
        {"empty value", {"rp", "-a", ""}, {"rp", "-a", ""}},
        {"no value at the end", {"rp", "-a"}, {"rp", "-a"}},
        {"a longer long name is another option", {"rp", "--passwords=pw", "--password-x=pw"}, {"rp", "--passwords=pw", "--password-x=pw"}},
        {"after -- everything is a parameter", {"rp", "--", "-a", "pw"}, {"rp", "--", "-a", "pw"}},
        {"a lone dash is a parameter", {"rp", "-", "-a", "pw"}, {"rp", "-", "-a", "xx"}},
        {"Windows-1251 bytes", {"rp", "-a", "\xef\xe0\xf0\xee\xeb\xfc"}, {"rp", "-a", "xxxxxx"}},
        // The connection's file options take the next argument as their value, switches do not.
        {"-a as the value of a file option is not a password", {"rp", "--ssl-ca", "-a", "--ssl", "-a", "pw"},
         {"rp", "--ssl-ca", "-a", "--ssl", "-a", "xx"}},
        {"after the option file", {"rp", "--defaults-file", "my.cnf", "-a", "pw"}, {"rp", "--defaults-file", "my.cnf", "-a", "xx"}},
        // A PDF named "-a" is a file name, not the password option.
        {"-a as the PDF's name is not a password", {"rp", "-o", "-a", "--pdf", "-a", "-a", "pw"},
         {"rp", "-o", "-a", "--pdf", "-a", "-a", "xx"}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AfterHiding(row.before), row.after);
    }
}

}  // namespace
