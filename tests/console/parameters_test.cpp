#include "report/parameters.h"
#include "report/statement_parameters.h"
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

// A use in a statement's code becomes a literal of its own; one inside a quoted text or a
// comment would be read as part of it, and a value could end it (a quote or "*/" of its own).
TEST(Parameters, AreFoundInsideTheStringsAndCommentsOfAStatement)
{
    const struct
    {
        const char* name;
        std::string statement;
        std::vector<std::string> inside;
    } cases[] = {
        {"uses in code", "select ${A} from t where b = ${B}", {}},
        {"between strings, names and comments", "select 'a', ${A}, \"b\", `c`, ${B} /* c */ , ${C} # ${D}", {"D"}},
        {"a string's doubled quote and escaped backslash", "select 'it''s', 'a\\\\', ${A}", {}},
        {"a dollar that starts no use", "select '$x', '${', ${A}", {}},
        {"two dashes before no blank are two minus signs", "select 1--${A}", {}},
        {"a comment that may run, ended before the use", "select 1 /*!50100 , 2 */ , ${A}", {}},
        {"a single-quoted string", "where name = '${A}'", {"A"}},
        {"a double-quoted string", "where name = \"x ${A}\"", {"A"}},
        {"a backquoted name", "select `${A}` from t", {"A"}},
        {"a backquoted name's doubled backquote", "select `a``${A}` from t", {"A"}},
        {"a block comment", "select 1 /* ${A} */", {"A"}},
        {"a comment after two dashes and a blank", "select 1 -- ${A}", {"A"}},
        {"a comment after two dashes and a tab", "select 1 --\t${A}", {"A"}},
        {"a comment after a hash, to the end of the statement", "select 1 # x, ${A}", {"A"}},
        {"a hash comment ends with its line", "select 1 # ${A}\n, ${B}", {"A"}},
        {"a string after a doubled quote", "select 'it''s ${A}'", {"A"}},
        {"an unfinished string", "select 'x, ${A}", {"A"}},
        {"an unfinished comment", "select 1 /* x, ${A}", {"A"}},
        {"each name once, in the order of its first use", "select '${B}', '${A}', ${C}, '${B}'", {"B", "A"}},
        // Where the server's sql_mode changes where a text ends.
        {"an escaped quote, by default", "select 'a\\'${A}'", {"A"}},
        {"a backslash that escapes nothing under NO_BACKSLASH_ESCAPES", "select 'a\\'' ${A} '", {"A"}},
        {"a double-quoted name under ANSI_QUOTES alone", "select '\\'', \"'\\\"\", ${A}, \"", {"A"}},
        // What the server may run: its version and kind decide.
        {"a comment that runs on any server", "select 1 /*! , ${A} */", {"A"}},
        {"a comment that runs on MariaDB", "select 1 /*M!100000 , ${A} */", {"A"}},
        {"an optimizer hint", "select /*+ ${A} */ 1", {"A"}},
        {"a comment that runs, holding a string with a comment's end", "select 1 /*! , '*/' */, ${A} -- '", {"A"}},
        {"a comment that does not run, holding a comment of its own", "select 1 /*!99999 '/*' */ ${A} */", {"A"}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParametersInsideStringsOrComments(row.statement), row.inside);
    }
}

TEST(Parameters, StatementsOfAFileAreThoseOfItsBlocks)
{
    TempWorkingFolder folder;
    WriteFileBytes("t.html", "<p>'${A}'</p><QUERY_LABEL>select\r\n '${B}'</QUERY_LABEL>"
                             "<QUERY_TABLE NameFields='${C}'>select ${D}\n from t</QUERY_TABLE><QUERY_LABEL>select 2");
    EXPECT_EQ(StatementsInFile("t.html"), (std::vector<std::string>{"select '${B}'", "select ${D} from t", "select 2"}));
    EXPECT_TRUE(StatementsInFile("missing.html").empty());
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
