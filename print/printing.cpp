#include "print/printing.h"

#include <wx/html/htmprint.h>

PrintMethod PrintMethodFromSetting(int value)
{
    switch (value)
    {
    case 1: return PrintMethod::Print;
    case 2: return PrintMethod::GenerateOnly;
    default: return PrintMethod::Preview;
    }
}

wxHtmlEasyPrinting* CreatePrinting(const std::string& /*caption*/,
                                   const std::string& /*headerTemplate*/,
                                   const std::string& /*footerTemplate*/)
{
    return nullptr;
}

bool OutputReport(wxHtmlEasyPrinting*& printing, PrintMethod method,
                  const std::string& /*notCreateTempFile*/, const std::string& /*reportPath*/,
                  const std::string& /*reportText*/)
{
    if (method == PrintMethod::GenerateOnly)
    {
        delete printing;
        printing = nullptr;
    }
    return false;
}
