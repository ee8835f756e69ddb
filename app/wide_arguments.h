// Arguments as the wide texts that wxWidgets takes, each byte carried as the character of
// the same code (see BytesAsWxString), so that no byte is lost whatever the locale says.
#pragma once

#include <string>
#include <vector>

class WideArguments
{
public:
    explicit WideArguments(const std::vector<std::string>& arguments);
    WideArguments(const WideArguments&) = delete;
    WideArguments& operator=(const WideArguments&) = delete;

    int count() const { return static_cast<int>(m_texts.size()); }
    // argv-style: count() pointers and a null one after them.
    wchar_t** pointers() { return m_pointers.data(); }

private:
    std::vector<std::wstring> m_texts;
    std::vector<wchar_t*> m_pointers;
};
