/*
 * Makes a uniquely named folder and moves the whole process into it, then moves back and deletes
 * it. Cleanup errors go to an ignored error_code, since a destructor should not throw.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

TempWorkingFolder::TempWorkingFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/reportprint-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    m_previous = std::filesystem::current_path().string();
    std::filesystem::current_path(m_path);
}

TempWorkingFolder::~TempWorkingFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
    // Entries cannot be deleted from a folder whose owner rights were taken away.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}
