#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace corvane::test {

// Points XDG_STATE_HOME at a fresh folder for the whole test program, removed
// when it ends: jobs write their journals there, never into the user's. A
// test's child process that its parent gave a state folder (givenMarker set)
// keeps that one.
class PrivateStateHome {
public:
    static constexpr const char* givenMarker = "CORVANE_TEST_STATE_GIVEN";

    PrivateStateHome()
    {
        if (::getenv(givenMarker) != nullptr)
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-state-XXXXXX").native();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        m_folder = pattern;
        ::setenv("XDG_STATE_HOME", m_folder.c_str(), 1);
    }
    ~PrivateStateHome()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    PrivateStateHome(const PrivateStateHome&) = delete;
    PrivateStateHome& operator=(const PrivateStateHome&) = delete;

private:
    std::filesystem::path m_folder;
};

}  // namespace corvane::test
