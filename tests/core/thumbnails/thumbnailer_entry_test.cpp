/*
 * Tests reading thumbnailer entry files and running them. `parse` reads only the [Thumbnailer
 * Entry] group and needs an Exec line. `command` splits Exec into arguments with quoting and
 * expands its % codes for one input, output and size. `installed` scans folders in order, and a
 * file there hides any later file of the same name. It keeps only entries whose tools can be found
 * and run, and skips anything that is not a small regular file. `forType` then looks up the entry
 * for a MIME type among those kept.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/thumbnails/thumbnailer_entry.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;

TEST(ThumbnailerEntryTest, ParsesTheEntryGroupOnly)
{
    // Comments and other groups are ignored, and the Exec in [Other] never counts. MimeType is
    // split on ';' with blank items dropped.
    const auto entry = Thumbnailers::parse("# comment\n[Other]\nExec=wrong\n"
                                           "[Thumbnailer Entry]\nTryExec=/usr/bin/thumb\n"
                                           "Exec=/usr/bin/thumb -s %s %u %o\nMimeType=video/mp4;video/webm; ;\n");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(*entry, (ThumbnailerEntry{"/usr/bin/thumb", "/usr/bin/thumb -s %s %u %o", {"video/mp4", "video/webm"}}));
    // Without Exec there is no entry.
    EXPECT_FALSE(Thumbnailers::parse("[Thumbnailer Entry]\nMimeType=a/b;\n").has_value());
    EXPECT_FALSE(Thumbnailers::parse("[Other]\nExec=x %i\n").has_value());
}

TEST(ThumbnailerEntryTest, CommandExpandsFieldCodes)
{
    // The input has a space and a non-UTF-8 byte. %i passes it raw, while %u gives the escaped URI
    // as `uriOf` would.
    const Path input = "/t/a b\xe9.mp4";
    struct Case { const char* exec; std::vector<std::string> args; };
    // %s is the size and %o the output; %% gives a literal percent. An unknown code such as %x
    // still leaves an empty argument in its place. Double quotes group words, a backslash escapes
    // a quote inside them, and runs of spaces separate only once.
    const Case cases[] = {
        {"thumb -s %s -i %i -o %o", {"thumb", "-s", "256", "-i", "/t/a b\xe9.mp4", "-o", "/out/x.png"}},
        {"thumb %u %o", {"thumb", "file:///t/a%20b%E9.mp4", "/out/x.png"}},
        {"thumb \"quoted arg\" 100%% %x", {"thumb", "quoted arg", "100%", ""}},
        {"thumb \"a\\\"b\"  --size=%s", {"thumb", "a\"b", "--size=256"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        // Only Exec is used here; the entry has an empty TryExec and no types.
        const auto args = Thumbnailers::command({"", c.exec, {}}, input, "/out/x.png", 256);
        ASSERT_TRUE(args.has_value());
        EXPECT_EQ(*args, c.args);
    }
    // An unclosed quote and a blank Exec both give no command rather than a partial one.
    EXPECT_FALSE(Thumbnailers::command({"", "thumb \"open", {}}, input, "/o", 1).has_value());
    EXPECT_FALSE(Thumbnailers::command({"", "  ", {}}, input, "/o", 1).has_value());
}

TEST(ThumbnailerEntryTest, InstalledEntriesAreRunnableAndTheUsersWin)
{
    TempTree tree;
    // The tool gets owner execute permission; `not-executable` is left without it.
    const Path tool = tree.file("bin/tool", "#!/bin/sh\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    tree.file("bin/not-executable", "x");
    tree.file("user/thumbnailers/video.thumbnailer",
              "[Thumbnailer Entry]\nTryExec=tool\nExec=tool user %i %o\nMimeType=video/mp4;\n");
    tree.file("system/thumbnailers/video.thumbnailer",
              "[Thumbnailer Entry]\nExec=tool system %i %o\nMimeType=video/mp4;video/webm;\n");
    tree.file("system/thumbnailers/office.thumbnailer",
              "[Thumbnailer Entry]\nExec=tool office %i %o\nMimeType=application/vnd.oasis.opendocument.text;\n");
    tree.file("system/thumbnailers/missing.thumbnailer",
              "[Thumbnailer Entry]\nTryExec=absent-tool\nExec=absent-tool %i %o\nMimeType=image/x-rare;\n");
    tree.file("system/thumbnailers/noexec.thumbnailer",
              "[Thumbnailer Entry]\nExec=not-executable %i %o\nMimeType=image/x-other;\n");
    tree.file("system/thumbnailers/readme.txt", "[Thumbnailer Entry]\nExec=tool %i\nMimeType=text/plain;\n");

    const std::string path = (tree.root() / "bin").native();
    // Folders go in priority order, user first, and a folder that does not exist is passed over.
    // The given string is the search path used to find bare tool names.
    const auto entries = Thumbnailers::installed({tree / "user/thumbnailers", tree / "system/thumbnailers",
                                                  tree / "absent/thumbnailers"},
                                                 path);
    // Only the user's video entry and the office entry survive. The missing tool, the file without
    // execute permission and readme.txt are all dropped; readme.txt's tool can run, so it is its
    // file name that excludes it.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Thumbnailers::forType(entries, "video/mp4")->exec, "tool user %i %o");
    // The user's file replaces the system one as a whole, so the system entry's extra video/webm
    // type goes with it.
    EXPECT_EQ(Thumbnailers::forType(entries, "video/webm"), nullptr);  // the system's entry is hidden by name
    EXPECT_EQ(Thumbnailers::forType(entries, "application/vnd.oasis.opendocument.text")->exec, "tool office %i %o");
    for (const char* type : {"image/x-rare", "image/x-other", "text/plain"})
        EXPECT_EQ(Thumbnailers::forType(entries, type), nullptr) << type;
    // An absolute tool path is found with an empty search path.
    EXPECT_TRUE(Thumbnailers::isRunnable({tool.native(), "x", {}}, ""));
}

// An entry that is a FIFO nobody writes to, a link to an endless device, or
// a huge file is skipped without waiting or reading it through; the good
// entry beside them still counts.
TEST(ThumbnailerEntryTest, EntriesThatAreNoSmallFilesAreSkipped)
{
    TempTree tree;
    const Path tool = tree.file("bin/tool", "#!/bin/sh\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const std::string good = "[Thumbnailer Entry]\nExec=tool %i %o\nMimeType=video/mp4;\n";
    const Path fifo = tree / "thumbnailers/a-fifo.thumbnailer";
    tree.folder("thumbnailers");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A link to an endless device: reading it through would never end.
    tree.symlink("thumbnailers/b-zero.thumbnailer", "/dev/zero");
    // The huge entry is valid apart from its size, which is more than 1 MiB of comment, so only
    // the size can exclude it.
    tree.file("thumbnailers/c-huge.thumbnailer",
              "[Thumbnailer Entry]\nExec=tool %i %o\nMimeType=video/webm;\n# " + std::string(1 << 20, 'x') + "\n");
    tree.file("thumbnailers/d-good.thumbnailer", good);

    // The scan runs on another thread, so a scan that blocks on the FIFO turns into a failure
    // after 30 seconds instead of a test that never ends.
    auto found = std::async(std::launch::async, [&] {
        return Thumbnailers::installed({tree / "thumbnailers"}, (tree.root() / "bin").native());
    });
    if (found.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "reading the entries waits on the FIFO";
        // A writer that opens and goes lets the blocked reader see the end.
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    const auto entries = found.get();
    // Only the good entry is left; the huge file's video/webm type must not appear.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().mimeTypes, std::vector<std::string>{"video/mp4"});
}

}  // namespace corvane
