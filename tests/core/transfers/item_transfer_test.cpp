#include "core/transfers/item_transfer.h"
#include "core/transfers/transfer_test_support.h"

namespace corvane::transfer_test {

// The byte-level copy and move, through the one-item calls built on it.
using ItemTransferTest = TransferTest;

TEST_F(ItemTransferTest, CopyKeepsWhatCpAKeeps)
{
    TempTree tree({"dest/"});
    const Path data = tree.file("src/data.txt", "payload");
    ::chmod(data.c_str(), 0640);
    tree.file("src/.hidden", "h");
    tree.symlink("src/link", "data.txt");
    tree.symlink("src/dangling", tree / "missing");
    tree.file("src/sub/deeper/f", "deep");
    tree.file("src/" + invalidUtf8Name(), "bytes");
    ASSERT_EQ(::link(data.c_str(), (tree / "src/sub/hard").c_str()), 0);
    const Path sparse = tree.fileOfSize("src/sparse", 8 << 20);
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, "x", 1, 4 << 20), 1);
        ::close(fd);
    }
    ::chmod((tree / "src/sub").c_str(), 0750);
    const auto when = TimePoint(std::chrono::seconds(1'500'000'000));
    for (const char* entry : {"src/data.txt", "src/link", "src/sub", "src/sub/deeper", "src"})
        tree.setModified(entry, when);

    EXPECT_EQ(FileTransfers::copy(tree / "src", tree / "dest"), tree / "dest/src");

    EXPECT_EQ(snapshot(tree / "dest/src"), snapshot(tree / "src"));
    EXPECT_EQ(m_fs.listDirectory(tree / "dest", true).size(), 1u);  // no temporary left over
    for (const char* entry : {"data.txt", "link", "sub", "sub/deeper", ".", "sub/hard", "dangling"}) {
        SCOPED_TRACE(entry);
        const struct stat original = lstatOf(tree / "src" / entry);
        const struct stat copy = lstatOf(tree / "dest/src" / entry);
        EXPECT_EQ(copy.st_mode, original.st_mode);
        EXPECT_EQ(copy.st_mtim.tv_sec, original.st_mtim.tv_sec);
        EXPECT_EQ(copy.st_mtim.tv_nsec, original.st_mtim.tv_nsec);
    }
    EXPECT_EQ(lstatOf(tree / "dest/src/sub/hard").st_ino, lstatOf(tree / "dest/src/data.txt").st_ino);
    EXPECT_NE(lstatOf(tree / "dest/src/data.txt").st_ino, lstatOf(data).st_ino);
    if (lstatOf(sparse).st_blocks * 512 < (8 << 20)) {
        EXPECT_LT(lstatOf(tree / "dest/src/sparse").st_blocks * 512, 8 << 20);
    }
}

TEST_F(ItemTransferTest, FailedCopyLeavesNothingUnderTheName)
{
    TempTree tree;
    tree.file("src/folder/a.txt", "a");
    tree.file("src/folder/big.bin", std::string(std::size_t(2) << 20, 'x'));
    tree.file("dst/folder/old.txt", "old");
    tree.folder("empty");

    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit small = {rlim_t(1) << 20, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Path failedAt;
    try {
        FileTransfers::copy(tree / "src/folder", tree / "empty");
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::file_too_large));
        failedAt = error.path1();
    }
    const std::error_code replaceError = errorOf(
        [&] { FileTransfers::copy(tree / "src/folder", tree / "dst", ConflictResolution::replace); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(failedAt, tree / "empty/folder/big.bin");  // the name the user knows
    EXPECT_TRUE(m_fs.listDirectory(tree / "empty", true).empty());
    EXPECT_EQ(replaceError, std::make_error_code(std::errc::file_too_large));
    EXPECT_EQ(readFile(tree / "dst/folder/old.txt"), "old");
    EXPECT_EQ(m_fs.listDirectory(tree / "dst", true).size(), 1u);
    EXPECT_TRUE(trashed().empty());
}

// Entries the user may skip are the ones the copy may not read; a
// destination that cannot take more fails the whole item, or "skip all" on a
// full disk would leave a partial copy that looks done (and, replacing, the
// old item already in the trash).
TEST_F(ItemTransferTest, AFullDestinationFailsTheItemInsteadOfAskingPerEntry)
{
    TempTree tree;
    tree.file("src/folder/a.txt", "a");
    tree.file("src/folder/deep/big.bin", std::string(std::size_t(2) << 20, 'x'));
    tree.file("src/folder/deep/z.txt", "z");
    tree.file("dst/folder/old.txt", "old");
    tree.folder("empty");
    std::vector<Path> asked;
    JobControl control;
    control.entryFailed = [&](const Path& entry, std::exception_ptr) {
        asked.push_back(entry);
        return JobControl::EntryFailure::skip;
    };

    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit small = {rlim_t(1) << 20, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::error_code copyError = errorOf(
        [&] { FileTransfers::copy(tree / "src/folder", tree / "empty", ConflictResolution::keepBoth, &control); });
    const std::error_code replaceError = errorOf(
        [&] { FileTransfers::copy(tree / "src/folder", tree / "dst", ConflictResolution::replace, &control); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_EQ(copyError, std::make_error_code(std::errc::file_too_large));
    EXPECT_EQ(replaceError, std::make_error_code(std::errc::file_too_large));
    EXPECT_TRUE(m_fs.listDirectory(tree / "empty", true).empty());
    EXPECT_EQ(readFile(tree / "dst/folder/old.txt"), "old");
    EXPECT_TRUE(trashed().empty());
}

TEST_F(ItemTransferTest, ProgressCountsUpToTheTransferByteCount)
{
    TempTree tree({"dst/"});
    tree.fileOfSize("src/ten", 10);
    tree.fileOfSize("src/.five", 5);
    tree.fileOfSize("src/sub/twenty", 20);
    tree.symlink("src/link", tree / "src/ten");
    EXPECT_EQ(FileTransfers::byteCount({tree / "src"}), 35);
    EXPECT_EQ(FileTransfers::byteCount({tree / "src/ten", tree / "src/sub", tree / "src/link", tree / "gone"}), 30);

    std::vector<std::int64_t> reports;
    JobControl control;
    control.report = [&](std::int64_t done, std::int64_t) { reports.push_back(done); };
    FileTransfers::copy(tree / "src", tree / "dst", ConflictResolution::keepBoth, &control);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 35);
}

// Needs a second file system; /dev/shm is one on most Linux machines.
TEST_F(ItemTransferTest, MoveAcrossFileSystemsCopiesThenRemoves)
{
    TempTree tree;
    const test::OtherFileSystemFolder otherFolder(tree.root());
    if (otherFolder.path().empty())
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    const Path& other = otherFolder.path();

    tree.file("folder/a.txt", "a");
    tree.file("folder/" + invalidUtf8Name(), "b");
    tree.symlink("folder/link", "a.txt");
    tree.setModified("folder/a.txt", TimePoint(std::chrono::seconds(1'400'000'000)));
    tree.file("second/b.txt", "b");
    const auto before = snapshot(tree / "folder");

    EXPECT_EQ(FileTransfers::move(tree / "folder", other, ConflictResolution::keepBoth),
              TransferOutcome::completed(other / "folder"));
    EXPECT_FALSE(fs::exists(tree / "folder"));
    EXPECT_EQ(snapshot(other / "folder"), before);
    EXPECT_EQ(lstatOf(other / "folder/a.txt").st_mtim.tv_sec, 1'400'000'000);

    // A cancelled move leaves the source whole and nothing at the destination.
    std::atomic<bool> cancel = true;
    JobControl control;
    control.cancel = &cancel;
    EXPECT_EQ(errorOf([&] { FileTransfers::move(tree / "second", other, &control); }), cancelled);
    EXPECT_EQ(readFile(tree / "second/b.txt"), "b");
    EXPECT_EQ(m_fs.listDirectory(other, true).size(), 1u);

    EXPECT_EQ(FileTransfers::move(other / "folder", tree.root()), tree / "folder");
    EXPECT_EQ(snapshot(tree / "folder"), before);
}

// A move to another file system removes the source only once the copy is on
// the disk: a power cut or a pulled drive right after the move must not take
// both. Seen through the file system's own account of unwritten data (ext4's
// delayed allocation); skipped where the file system gives none.
TEST_F(ItemTransferTest, MoveAcrossFileSystemsIsDurableBeforeTheSourceGoes)
{
    TempTree tree({"dst/"});
    const test::OtherFileSystemFolder otherFolder(tree.root());
    if (otherFolder.path().empty())
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    const std::string data(std::size_t(1) << 20, 'd');
    const Path probe = tree.file("probe.bin", data);
    if (awaitsWriteback(probe) != true)
        GTEST_SKIP() << "the file system does not report data waiting for writeback";

    const Path other = otherFolder.path();
    fs::create_directories(other / "folder/inner");
    for (const Path& file : {other / "file.bin", other / "folder/inner/deep.bin"})
        std::ofstream(file, std::ios::binary) << data;

    for (const std::string name : {"file.bin", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileTransfers::move(other / name, tree / "dst", ConflictResolution::keepBoth),
                  TransferOutcome::completed(tree / "dst" / name));
        EXPECT_FALSE(fs::exists(other / name));
    }
    EXPECT_EQ(awaitsWriteback(tree / "dst/file.bin"), false);
    EXPECT_EQ(awaitsWriteback(tree / "dst/folder/inner/deep.bin"), false);
    EXPECT_EQ(readFile(tree / "dst/folder/inner/deep.bin"), data);

    // Within one file system a move stays a rename: the same file, nothing copied.
    const ino_t inode = lstatOf(tree / "dst/file.bin").st_ino;
    EXPECT_EQ(FileTransfers::move(tree / "dst/file.bin", tree.root()), tree / "file.bin");
    EXPECT_EQ(lstatOf(tree / "file.bin").st_ino, inode);
}

// Two keep-both transfers into one folder, the second started while the
// first is still copying: the second places its item first, and the first,
// finding its chosen name taken, takes the next free one. Neither is lost.
TEST_F(ItemTransferTest, CopyErrorsNameTheEntryByItsPathWithinTheItem)
{
    TempTree tree({"empty/", "dst/"});
    for (const char* year : {"2017", "2018", "2019", "2020"}) {
        tree.file(std::string("src/project/docs/") + year + "/f5", "small");
        tree.file(std::string("src/project/notes/") + year + "/f5", "small");
    }
    tree.file("src/project/docs/2019/f5", std::string(std::size_t(2) << 20, 'x'));
    tree.folder("dst/project");

    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit small = {rlim_t(1) << 20, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<std::pair<Path, std::string>> failures;
    for (const Path& folder : {tree / "empty", tree / "dst"}) {
        try {
            FileTransfers::copy(tree / "src/project", folder, ConflictResolution::keepBoth);
        } catch (const fs::filesystem_error& error) {
            failures.emplace_back(error.path1(), describeError(error).toStdString());
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].first, tree / "empty/project/docs/2019/f5");  // the full path stays for the program
    EXPECT_EQ(failures[0].second, "“project/docs/2019/f5”: " + std::string(std::strerror(EFBIG)));
    EXPECT_TRUE(failures[1].second.starts_with("“project copy/docs/2019/f5”: ")) << failures[1].second;
    // A failure on the item itself still names just the item.
    try {
        FileTransfers::copy(tree / "src/missing", tree / "empty");
    } catch (const fs::filesystem_error& error) {
        EXPECT_TRUE(describeError(error).startsWith(QString::fromUtf8("“missing”: "))) << describeError(error).toStdString();
    }
}

// A copy waits under a hidden temporary name beside its destination and
// takes its name only when placed; a placement that finds the name taken
// leaves no temporary behind, or takes the free name it is given.
TEST_F(ItemTransferTest, ACopyWaitsUnderATemporaryNameUntilPlaced)
{
    TempTree tree;
    tree.file("src/a.txt", "new");
    tree.file("dst/a.txt", "old");

    const Path first = ItemTransfer::copyToTemporary(tree / "src/a.txt", tree / "dst/a.txt", nullptr);
    EXPECT_EQ(first.parent_path(), tree / "dst");
    EXPECT_TRUE(ItemTransfer::isTemporaryName(first.filename().native())) << first;
    EXPECT_EQ(readFile(first), "new");
    EXPECT_EQ(errorOf([&] { ItemTransfer::placeTemporary(first, tree / "dst/a.txt"); }), fileExists);
    EXPECT_EQ(snapshot(tree / "dst"), (std::map<std::string, std::string>{{"a.txt", "file:old"}}));

    const Path second = ItemTransfer::copyToTemporary(tree / "src/a.txt", tree / "dst/a.txt", nullptr);
    EXPECT_EQ(ItemTransfer::placeTemporary(second, tree / "dst/a.txt", [&] { return tree / "dst/b.txt"; }),
              tree / "dst/b.txt");
    EXPECT_EQ(snapshot(tree / "dst"),
              (std::map<std::string, std::string>{{"a.txt", "file:old"}, {"b.txt", "file:new"}}));
}

}  // namespace corvane::transfer_test
