// The server's name for the character set that a document declares.
#pragma once

#include <string>
#include <string_view>

// The server's character set for an HTML charset label, compared without regard to case
// ("utf-8" gives "utf8mb4", "windows-1251" "cp1251", "koi8-r" "koi8r", "iso-8859-1" and
// "windows-1252" "latin1"); empty for a label the table does not know.
std::string ServerCharsetOf(std::string_view label);
