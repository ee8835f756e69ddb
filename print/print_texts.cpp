#include "print/print_texts.h"

#include <cstddef>

#include <wx/arrstr.h>
#include <wx/translation.h>
#include <wx/version.h>

// The compiled print_texts_ru.po, generated at build time.
extern const unsigned char kPrintTextsRu[];
extern const std::size_t kPrintTextsRuSize;

namespace {

bool IsStdDomain(const wxString& domain)
{
    // AddStdCatalog() asks for the versioned name first and falls back to the plain one.
    return domain == "wxstd-" wxSTRINGIZE(wxMAJOR_VERSION) "." wxSTRINGIZE(wxMINOR_VERSION)
        || domain == "wxstd";
}

// Serves the built-in catalogue instead of looking for .mo files on disk.
class BuiltInCatalogue : public wxTranslationsLoader
{
public:
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override
    {
        // wxWidgets asks for "ru.UTF-8" (its system encoding appended) before "ru", in the C
        // locale too; the catalogue names its own charset, so either will do.
        if (!IsStdDomain(domain) || lang.BeforeFirst('.').BeforeFirst('_') != "ru")
            return nullptr;
        const auto bytes = wxScopedCharBuffer::CreateNonOwned(reinterpret_cast<const char*>(kPrintTextsRu),
                                                              kPrintTextsRuSize);
        return wxMsgCatalog::CreateFromData(bytes, domain);
    }

    wxArrayString GetAvailableTranslations(const wxString& domain) const override
    {
        wxArrayString languages;
        if (IsStdDomain(domain))
            languages.push_back("ru");
        return languages;
    }
};

}  // namespace

bool UseRussianPrintTexts()
{
    auto* translations = new wxTranslations;
    translations->SetLoader(new BuiltInCatalogue);
    wxTranslations::Set(translations);
    translations->SetLanguage(wxLANGUAGE_RUSSIAN);
    return translations->AddStdCatalog();
}
