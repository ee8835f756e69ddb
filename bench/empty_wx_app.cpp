// A GTK program that does nothing: the memory every wxWidgets program pays before its own work.
#include <wx/app.h>

class EmptyApp : public wxApp
{
public:
    bool OnInit() override { return false; }
};

wxIMPLEMENT_APP(EmptyApp);
