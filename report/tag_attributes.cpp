/*
 * Finds an attribute's value by plain text search in the start tag, without parsing it, and cuts
 * such values into items at a separator.
 */
#include "report/tag_attributes.h"

std::string GetTagAttribute(const std::string& startTag, const std::string& name)
{
    const std::size_t found = startTag.find(name);
    if (found == std::string::npos)
        return {};
    const std::size_t value = found + name.size();
    if (value < startTag.size() && startTag[value] == '\'')
    {
        const std::size_t closing = startTag.find('\'', value + 1);
        if (closing != std::string::npos)
            return startTag.substr(value + 1, closing - value - 1);
    }
    // An opening quote without a closing one also ends up here and stays part of the value.
    const std::size_t blank = startTag.find(' ', value);
    if (blank != std::string::npos)
        return startTag.substr(value, blank - value);
    if (value >= startTag.size())
        return {};
    return startTag.substr(value, startTag.size() - 1 - value);
}

std::vector<std::string>& SplitList(std::string text, char separator, std::vector<std::string>& list)
{
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start))
    {
        list.push_back(text.substr(start, found - start));
        start = found + 1;
    }
    // With no separator found, start is still 0 and the whole text is one item, so empty text adds
    // one empty item.
    list.push_back(text.substr(start));
    return list;
}
