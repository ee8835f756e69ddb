#include "report/parameters.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

const Parameters kGiven = {{"ID", "42"}, {"NAME", "R&D <\"x\">"}, {"a_1", "$"}};

std::string Marked(const std::string& value) { return "[" + value + "]"; }

TEST(Parameters, EachUseOfAGivenNameIsReplacedAndEverythingElseStays)
{
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::string> used;
        std::string substituted;  // with each value as [value]
    } cases[] = {
        {"no parameter at all", "select 1 from t where a = '$x'", {}, "select 1 from t where a = '$x'"},
        {"one use", "id = ${ID}", {"ID"}, "id = [42]"},
        {"uses side by side, each name once", "${ID}${ID}${a_1}", {"ID", "a_1"}, "[42][42][$]"},
        // MySQL's own "$" in identifiers and templates that were written before parameters.
        {"a dollar that starts no use", "$ ${ $ID ${} ${-x} ${ID x} $${ID}", {"ID"}, "$ ${ $ID ${} ${-x} ${ID x} $[42]"},
        {"a name that is not given is used but stays", "${MISSING}", {"MISSING"}, "${MISSING}"},
        {"a value holding a use is not looked into", "${a_1}{ID}", {"a_1"}, "[$]{ID}"},
        {"unfinished at the end", "x ${ID", {}, "x ${ID"},
        {"names are compared case-sensitively", "${id}", {"id"}, "${id}"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParameterNamesIn(row.text), row.used);
        EXPECT_EQ(SubstituteParameters(row.text, kGiven, Marked), row.substituted);
    }
    EXPECT_EQ(MarkupText("R&D <\"x\">"), "R&amp;D &lt;&quot;x&quot;&gt;");
    // A template quotes attribute values with "'" as often as with '"'.
    EXPECT_EQ(MarkupText("1' x='y"), "1&#39; x=&#39;y");
}

// The sink sees the template in pieces of any size: it must replace as one substitution of the
// whole text does, wherever the pieces are cut, and leave the values of the database alone.
TEST(Parameters, TheSinkReplacesHoweverTheTextIsCut)
{
    const std::string text = "<h1>${NAME}</h1>$$ ${ID}${ID} ${} ${NAME ${unknown} $${a_1}} end ${ID";
    const std::string expected = SubstituteParameters(text, kGiven, MarkupText);
    ASSERT_EQ(expected, "<h1>R&amp;D &lt;&quot;x&quot;&gt;</h1>$$ 4242 ${} ${NAME ${unknown} $$} end ${ID");
    for (std::size_t piece = 1; piece <= text.size(); ++piece)
    {
        SCOPED_TRACE(piece);
        StringReportSink report;
        {
            ParameterSink sink(report, kGiven);
            for (std::size_t at = 0; at < text.size(); at += piece)
                sink.Write(std::string_view(text).substr(at, piece));
            sink.Flush();
        }
        EXPECT_EQ(report.Text(), expected);
    }

    StringReportSink report;
    ParameterSink sink(report, kGiven);
    sink.Write("${ID} $");
    sink.Suspend();
    sink.Write("{ID} ${ID} from the database");
    sink.Resume();
    sink.Write(" ${ID}");
    sink.Flush();
    EXPECT_EQ(report.Text(), "42 ${ID} ${ID} from the database 42");
}

TEST(Parameters, AreFoundInAFileOfAnySize)
{
    TempWorkingFolder folder;
    // A use across the reader's block boundary, and one at the very end.
    std::string text(65536 - 3, 'x');
    text += "${LONG_NAME} and ${ID} ${ID} ${END}";
    WriteFileBytes("t.html", text);
    EXPECT_EQ(ParameterNamesInFile("t.html"), (std::vector<std::string>{"LONG_NAME", "ID", "END"}));
    EXPECT_TRUE(ParameterNamesInFile("missing.html").empty());
}

}  // namespace
