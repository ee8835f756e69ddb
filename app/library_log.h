// Where wxWidgets' own messages and failed assertions go: "error.log" and stderr.
#pragma once

// Makes every error, warning and message that wxWidgets logs one line of "error.log" (and so
// of stderr, as every entry is) instead of a message box; a message repeated right after itself
// is one line. Status and verbose messages and debug output go where they went before. Once
// installed, later calls change nothing.
void LogLibraryMessages();

// Makes a failed debug assertion of wxWidgets one line of "error.log" too, instead of the
// dialog that would wait for a user no run without one has.
void LogLibraryAssertions();
