// Protected members of wxHtml's cells that have no getter. A pointer to member named through a
// derived class reaches them, which is legal C++.
#pragma once

#include <cstring>
#include <typeinfo>

#include <wx/html/htmlcell.h>

struct CellAccess : wxHtmlCell
{
    static bool CanLiveOnPagebreak(const wxHtmlCell& cell) { return cell.*(&CellAccess::m_CanLiveOnPagebreak); }
    static int& Width(wxHtmlCell& cell) { return cell.*(&CellAccess::m_Width); }
    static int& Height(wxHtmlCell& cell) { return cell.*(&CellAccess::m_Height); }
    static int& Descent(wxHtmlCell& cell) { return cell.*(&CellAccess::m_Descent); }
};

struct ContainerAccess : wxHtmlContainerCell
{
    static wxHtmlCell*& FirstChild(wxHtmlContainerCell& cell) { return cell.*(&ContainerAccess::m_Cells); }
    static wxHtmlCell*& LastChild(wxHtmlContainerCell& cell) { return cell.*(&ContainerAccess::m_LastCell); }
    static wxColour& BorderColour1(wxHtmlContainerCell& cell) { return cell.*(&ContainerAccess::m_BorderColour1); }
    static wxColour& BorderColour2(wxHtmlContainerCell& cell) { return cell.*(&ContainerAccess::m_BorderColour2); }
};

struct ColourAccess : wxHtmlColourCell
{
    static unsigned Flags(const wxHtmlColourCell& cell) { return cell.*(&ColourAccess::m_Flags); }
};

// wxHtml's table cell is a class of its own that only m_tables.cpp declares, with no wxWidgets
// class information; its C++ type name is all that tells it from the other containers.
inline bool IsHtmlTable(const wxHtmlCell& cell)
{
    return std::strcmp(typeid(cell).name(), "15wxHtmlTableCell") == 0;
}
