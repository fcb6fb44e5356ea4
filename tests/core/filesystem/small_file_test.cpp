/*
 * Checks readSmallFile, which returns a file's whole contents only when it is a regular file no
 * longer than the given limit, and an empty optional otherwise. Each case runs twice, once
 * relative to an open folder descriptor and once as a full path with AT_FDCWD, and both must
 * agree. FinalLink decides whether a link as the last component is followed or refused.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "core/filesystem/small_file.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;

// Whatever stands under the name, the read answers at once: a FIFO is not
// waited on, a device that never ends is not read.
TEST(SmallFileTest, ReadsOnlyASmallRegularFileWhole)
{
    TempTree tree({"folder/"});
    tree.file("text", "hello");
    tree.file("empty", "");
    // With a limit of 8, a file of exactly 8 bytes is read and one of 9 is refused, so the limit
    // is inclusive.
    tree.file("at-limit", std::string(8, 'x'));
    tree.file("over-limit", std::string(9, 'x'));
    tree.fileOfSize("large", 100'000);
    tree.symlink("link", "text");
    // /dev/zero, the FIFO and the folder show that only regular files are read, even when links
    // are followed.
    tree.symlink("zero", "/dev/zero");
    ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0600), 0);

    const struct {
        FinalLink link;
        const char* name;
        std::optional<std::string> expected;
    } cases[] = {
        {FinalLink::refuse, "text", "hello"},
        {FinalLink::refuse, "empty", ""},
        {FinalLink::refuse, "at-limit", std::string(8, 'x')},
        {FinalLink::refuse, "over-limit", std::nullopt},
        {FinalLink::refuse, "large", std::nullopt},
        {FinalLink::follow, "link", "hello"},
        {FinalLink::refuse, "link", std::nullopt},
        {FinalLink::follow, "zero", std::nullopt},
        {FinalLink::follow, "fifo", std::nullopt},
        {FinalLink::follow, "folder", std::nullopt},
        {FinalLink::follow, "missing", std::nullopt},
    };
    // Opened once, so the first call form resolves each name relative to this descriptor.
    const int folder = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.link == FinalLink::follow ? ", links followed" : ", links refused"));
        EXPECT_EQ(readSmallFile(folder, c.name, 8, c.link), c.expected);
        EXPECT_EQ(readSmallFile(AT_FDCWD, (tree / c.name).c_str(), 8, c.link), c.expected);
    }
    ::close(folder);
}

}  // namespace corvane
