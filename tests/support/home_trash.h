#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane::test {

// For tests of the home trash: it lives in a temporary XDG_DATA_HOME (the
// "share" folder of m_data, not made until the trash needs it), never the
// user's.
class HomeTrashTest : public ::testing::Test {
protected:
    std::filesystem::path home() const { return m_data / "share/Trash"; }

    TempTree m_data;
    ScopedEnv m_env{"XDG_DATA_HOME", (m_data / "share").native()};
};

}  // namespace corvane::test
