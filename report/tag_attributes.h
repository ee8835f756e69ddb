// The attributes of a block's start tag and the lists of items their values hold.
#pragma once

#include <string>
#include <vector>

// The value of an attribute of a start tag; name includes its "=" ("TableStatement="). A value
// in single quotes may hold blanks; otherwise it ends at the first blank or before the tag's
// closing ">". Empty when the attribute is absent. Names compare case-sensitively.
std::string GetTagAttribute(const std::string& startTag, const std::string& name);

// Appends the pieces of text between separators to list, empty pieces included ("a||b" gives
// three, "a|" two), and returns the list.
std::vector<std::string>& SplitList(std::string text, char separator, std::vector<std::string>& list);
