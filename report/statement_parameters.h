// Where the parameters of a template's statements stand: a use in the statement's code becomes a
// string literal of its own; one inside a quoted text or a comment would not.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The names of the "${NAME}" that stand inside a quoted string ('...', "..."), a quoted name
// (`...`) or a comment ("-- " and "#" to the end of the line, and so to the end of a template's
// statement, which has lost its line breaks; "/* */") of the statement, each once, in the order
// they first appear. The statement is read by the server's rules under every setting of the
// server that changes where a quoted text or comment ends, and a use inside under any of them
// counts. A comment the server may run ("/*!", "/*M!", "/*+") counts as a comment: what it runs
// depends on the server's version and kind, and where it runs nothing the comment ends at the
// first "*/", which a value may hold.
std::vector<std::string> ParametersInsideStringsOrComments(std::string_view statement);

// The statements of the template's blocks, as the template processor hands them to the blocks;
// those read before an error when the file cannot be read to its end.
std::vector<std::string> StatementsInFile(const std::string& path);
