// The console test program: the byte core and the command-line table, with no display.
#include <gtest/gtest.h>

#include <wx/init.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer library;
    if (!library.IsOk())
        return 2;
    return RUN_ALL_TESTS();
}
