#include "print/print_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include <wx/translation.h>

namespace {

// Each test installs the catalogue itself; the other console tests expect wxWidgets' English.
class PrintTexts : public testing::Test
{
protected:
    void TearDown() override { wxTranslations::Set(nullptr); }
};

class ProcessLocale
{
public:
    explicit ProcessLocale(const char* name) : m_old(std::setlocale(LC_ALL, nullptr))
    {
        m_set = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool set() const { return m_set; }

private:
    std::string m_old;
    bool m_set = false;
};

TEST_F(PrintTexts, TheLibraryShowsRussian)
{
    ASSERT_TRUE(UseRussianPrintTexts());
    const struct
    {
        const char* name;
        const char* msgid;
        const wchar_t* expected;
    } cases[] = {
        // The blanks and the line feed are part of the msgid: one byte off and the text stays English.
        {"the title suffix after the document name", " Preview", L" (предварительный просмотр)"},
        {"the page counter", "Page %d of %d", L"Страница %d из %d"},
        {"the page without a count", "Page %d", L"Страница %d"},
        {"the close button", "&Close", L"&Закрыть"},
        {"the print button", "&Print...", L"&Печать..."},
        {"the progress title", "Printing ", L"Печать "},
        {"the progress text", "Please wait while printing\n", L"Пожалуйста подождите пока идет печать\n"},
        {"the progress button", "Cancel", L"Отмена"},
        {"the failure caption", "Print Preview Failure", L"Ошибка предварительного просмотра"},
        {"no memory for a preview", "Sorry, not enough memory to create a preview.",
         L"Извините, нехватает памяти для предварительного просмотра."},
        {"no preview started", "Could not start document preview.", L"Невозможно начать предварительный просмотр."},
        // Buttons and labels that would otherwise stand in English beside the Russian ones.
        {"the go-to dialog's button", "OK", L"ОК"},
        {"the question's print button", "Print", L"Печать"},
        {"the row progress's elapsed time", "Elapsed time:", L"Прошло времени:"},
        {"the row progress's estimated time", "Estimated time:", L"Всего времени:"},
        {"the row progress's remaining time", "Remaining time:", L"Осталось времени:"},
        {"a time not known yet", "unknown", L"неизвестно"},
        {"a time that cannot be estimated", "Unknown", L"Неизвестно"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wxGetTranslation(row.msgid), wxString(row.expected));
    }
    EXPECT_EQ(wxString::Format(wxGetTranslation("Page %d of %d"), 1, 3), wxString(L"Страница 1 из 3"));
}

TEST_F(PrintTexts, TheErrorLogStaysEnglish)
{
    ASSERT_TRUE(UseRussianPrintTexts());
    for (const char* msgid : {": file does not exist!", "Could not start printing.", "Error while printing: "})
    {
        SCOPED_TRACE(msgid);
        EXPECT_EQ(wxGetTranslation(msgid), wxString(msgid));
    }
}

TEST_F(PrintTexts, NeedNoLocale)
{
    // The program never sets a locale, so it runs in "C", where the C library cannot convert
    // Cyrillic; a UTF-8 locale is what a Russian desktop would give it.
    for (const char* locale : {"C", "C.UTF-8"})
    {
        SCOPED_TRACE(locale);
        ProcessLocale process(locale);
        ASSERT_TRUE(process.set());
        ASSERT_TRUE(UseRussianPrintTexts());
        EXPECT_EQ(wxGetTranslation("&Close"), wxString(L"&Закрыть"));
    }
}

}  // namespace
