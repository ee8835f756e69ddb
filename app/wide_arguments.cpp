/*
 * Widens the arguments and lists pointers to them.
 */
#include "app/wide_arguments.h"

#include "text/screen_text.h"

WideArguments::WideArguments(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        m_texts.push_back(BytesAsWxString(argument).ToStdWstring());
    // Only after the last text is added: growing m_texts can move a short string's characters.
    for (std::wstring& text : m_texts)
        m_pointers.push_back(text.data());
    m_pointers.push_back(nullptr);
}
