// Where the system's byte texts meet wxWidgets' Unicode strings.
#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

// A Windows-1251 text as the characters a window shows. Every byte is decoded on its own, so a
// byte the code page leaves undefined (0x98) becomes U+FFFD and the rest of the text survives.
wxString ScreenText(std::string_view windows1251);

// Bytes carried through a wxString: each byte is the character of the same code, so that
// BytesFromWxString gives exactly the bytes back. For command-line values and other texts that
// only pass through wxWidgets and are never shown as they stand.
wxString BytesAsWxString(std::string_view bytes);
std::string BytesFromWxString(const wxString& carried);
