/*
 * Pins down standardizedPath as textual cleanup of slashes, dot and dot-dot segments, and
 * PathComponentsBuilder::components as one breadcrumb per directory level from the root.
 */
#include <gtest/gtest.h>

#include "core/paths/path_components.h"

namespace corvane {

TEST(PathComponentsTest, StandardizesLexically)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/", "/"},
        {"//", "/"},
        {"/usr/local/", "/usr/local"},
        {"/usr//local/./share/", "/usr/local/share"},
        {"/usr/local/../lib", "/usr/lib"},
        {"/a/b/../../..", "/"},
        {"/../x", "/x"},
        {"/a/./.", "/a"},
        {"/a/..b/c..", "/a/..b/c.."},
        {"/caf\xe9/x", "/caf\xe9/x"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(standardizedPath(input).native(), expected);
    }
    // Relative and empty inputs resolve against the process working directory, so these
    // expectations depend on where the test runs.
    const Path cwd = std::filesystem::current_path();
    EXPECT_EQ(standardizedPath("sub/../x"), cwd / "x");
    EXPECT_EQ(standardizedPath(""), cwd);
}

TEST(PathComponentsTest, OneCrumbPerLevelFromTheRoot)
{
    using Crumbs = std::vector<PathComponentItem>;
    // Each crumb pairs a display name with its full path, and the root is named "/".
    const Crumbs share = {{"/", "/"}, {"usr", "/usr"}, {"local", "/usr/local"}, {"share", "/usr/local/share"}};
    // Inputs are standardized first, so trailing, doubled and dot segments give the same crumbs.
    const std::pair<std::string, Crumbs> cases[] = {
        {"/", {{"/", "/"}}},
        {"/usr/local/share", share},
        {"/usr/local/share/", share},
        {"//usr///local/share", share},
        {"/usr/lib/../local/./share", share},
        {"/caf\xe9", {{"/", "/"}, {"caf\xe9", "/caf\xe9"}}},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(PathComponentsBuilder::components(input), expected);
    }
}

}  // namespace corvane
