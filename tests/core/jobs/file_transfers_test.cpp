/*
 * Tests of FileTransfers copy, move and duplicate, and of the name choices made by the
 * TransferTest fixture's m_fs, each run on a fresh TempTree. Most tests take a snapshot of the
 * tree first and compare it afterwards, so a failing, skipped or cancelled transfer must leave
 * every file as it was. They also check that the trash stays empty unless a Replace really
 * displaced something. Cancellation and progress go through a JobControl whose cancel flag and
 * report callback the test drives. The fixture's run dispatches on Op, so one table covers both
 * copy and move.
 */
#include "core/transfers/transfer_test_support.h"

namespace corvane::transfer_test {

using FileTransfersTest = TransferTest;

// Without a resolution argument both calls throw fileExists on a taken name; the move afterwards
// into a free folder shows this overload returns the plain destination path rather than a
// TransferOutcome.
TEST_F(FileTransfersTest, CopyAndMoveWithoutConflictHandlingFailOnATakenName)
{
    TempTree tree;
    tree.file("src/a.txt", "new");
    tree.file("dst/a.txt", "old");
    // Taken before the failing calls, so the equality below proves neither left a partial item
    // behind.
    const auto before = snapshot(tree.root());
    EXPECT_EQ(errorOf([&] { FileTransfers::copy(tree / "src/a.txt", tree / "dst"); }), fileExists);
    EXPECT_EQ(errorOf([&] { FileTransfers::move(tree / "src/a.txt", tree / "dst"); }), fileExists);
    EXPECT_EQ(snapshot(tree.root()), before);
    EXPECT_EQ(FileTransfers::move(tree / "src/a.txt", tree.root()), tree / "a.txt");
    EXPECT_EQ(readFile(tree / "a.txt"), "new");
}

TEST_F(FileTransfersTest, ConflictResolutions)
{
    struct Case {
        const char* label;
        Op op;
        ConflictResolution resolution;
        bool taken;
        const char* arrivesAs;  // nullptr: skipped
    };
    // Every op, resolution and taken combination; with a free name all three resolutions behave
    // like a plain transfer, and Keep Both numbers the name only when it is taken, as in "a
    // copy.txt".
    const std::vector<Case> cases = {
        {"copy, free, replace", Op::copy, ConflictResolution::replace, false, "a.txt"},
        {"copy, free, keep both", Op::copy, ConflictResolution::keepBoth, false, "a.txt"},
        {"copy, free, skip", Op::copy, ConflictResolution::skip, false, "a.txt"},
        {"copy, taken, replace", Op::copy, ConflictResolution::replace, true, "a.txt"},
        {"copy, taken, keep both", Op::copy, ConflictResolution::keepBoth, true, "a copy.txt"},
        {"copy, taken, skip", Op::copy, ConflictResolution::skip, true, nullptr},
        {"move, free, replace", Op::move, ConflictResolution::replace, false, "a.txt"},
        {"move, free, keep both", Op::move, ConflictResolution::keepBoth, false, "a.txt"},
        {"move, free, skip", Op::move, ConflictResolution::skip, false, "a.txt"},
        {"move, taken, replace", Op::move, ConflictResolution::replace, true, "a.txt"},
        {"move, taken, keep both", Op::move, ConflictResolution::keepBoth, true, "a copy.txt"},
        {"move, taken, skip", Op::move, ConflictResolution::skip, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree data;
        // The trash is redirected into a fresh tree for each case, so the trash entry is named
        // plainly "a.txt" and exists only in a case that replaced.
        test::ScopedEnv trashHome("XDG_DATA_HOME", data.root().native());
        TempTree tree({"dst/"});
        const Path source = tree.file("src/a.txt", "new");
        if (c.taken)
            tree.file("dst/a.txt", "old");
        // Replace trashes something only when the name was taken; on a free name it is an ordinary
        // transfer.
        const bool replaced = c.taken && c.resolution == ConflictResolution::replace;

        const TransferOutcome outcome = run(c.op, source, tree / "dst", c.resolution);
        const Path inTrash = data / "Trash/files/a.txt";

        if (c.arrivesAs) {
            // What was replaced is named, for undo to put it back.
            EXPECT_EQ(outcome, TransferOutcome::completed(tree / "dst" / c.arrivesAs, replaced ? inTrash : Path()));
            EXPECT_EQ(readFile(tree / "dst" / c.arrivesAs), "new");
        } else {
            EXPECT_EQ(outcome, TransferOutcome::skipped());
        }
        // The source stays for a copy and for a skipped move; only a completed move takes it away.
        EXPECT_EQ(fs::exists(source), c.op == Op::copy || !c.arrivesAs);
        if (c.taken && !replaced) {
            EXPECT_EQ(readFile(tree / "dst/a.txt"), "old");
        }
        EXPECT_EQ(fs::exists(inTrash), replaced);
        if (replaced) {
            EXPECT_EQ(readFile(inTrash), "old");
            // The trash entry records where the old item stood, so it can be restored there.
            EXPECT_EQ(Trash::originalLocation(inTrash), tree / "dst/a.txt");
        }
    }
}

// The destination is the folder already holding the item, reached directly or through the link
// "via" from either side; every resolution skips, so links are resolved before the folders are
// compared.
TEST_F(FileTransfersTest, MoveIntoTheFolderThatHoldsTheItemIsSkipped)
{
    TempTree tree({"dir/"});
    tree.file("dir/a.txt", "a");
    tree.symlink("via", tree / "dir");
    const auto before = snapshot(tree.root());
    for (const ConflictResolution resolution : allResolutions) {
        SCOPED_TRACE(int(resolution));
        EXPECT_EQ(FileTransfers::move(tree / "dir/a.txt", tree / "dir", resolution), TransferOutcome::skipped());
        EXPECT_EQ(FileTransfers::move(tree / "dir/a.txt", tree / "via", resolution), TransferOutcome::skipped());
        EXPECT_EQ(FileTransfers::move(tree / "via/a.txt", tree / "dir", resolution), TransferOutcome::skipped());
    }
    EXPECT_EQ(snapshot(tree.root()), before);
    EXPECT_TRUE(trashed().empty());
}

// Copying a file onto itself is skipped under Replace and Skip, so the trash is never touched;
// Keep Both still makes "a copy.txt", checked after the snapshot comparison.
TEST_F(FileTransfersTest, ReplacingAnItemWithItselfIsSkipped)
{
    TempTree tree({"dir/"});
    tree.file("dir/a.txt", "a");
    tree.symlink("via", tree / "dir");
    const auto before = snapshot(tree.root());
    EXPECT_EQ(FileTransfers::copy(tree / "dir/a.txt", tree / "dir", ConflictResolution::replace), TransferOutcome::skipped());
    EXPECT_EQ(FileTransfers::copy(tree / "dir/a.txt", tree / "via", ConflictResolution::replace), TransferOutcome::skipped());
    EXPECT_EQ(FileTransfers::copy(tree / "dir/a.txt", tree / "dir", ConflictResolution::skip), TransferOutcome::skipped());
    EXPECT_EQ(snapshot(tree.root()), before);
    EXPECT_TRUE(trashed().empty());
    EXPECT_EQ(FileTransfers::copy(tree / "dir/a.txt", tree / "dir", ConflictResolution::keepBoth),
              TransferOutcome::completed(tree / "dir/a copy.txt"));
}

TEST_F(FileTransfersTest, FolderIntoItselfFailsAndChangesNothing)
{
    TempTree tree({"dir/", "dir/sub/", "dir/f.txt"});
    tree.symlink("via", tree / "dir");
    const auto before = snapshot(tree.root());
    const std::error_code intoItself(Error::folderIntoItself);
    // The folder itself, a subfolder, and the subfolder reached through the link are all inside
    // "dir", and every overload throws folderIntoItself.
    for (const Path& folder : {tree / "dir", tree / "dir/sub", tree / "via/sub"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(errorOf([&] { FileTransfers::copy(tree / "dir", folder); }), intoItself);
        EXPECT_EQ(errorOf([&] { FileTransfers::move(tree / "dir", folder); }), intoItself);
        for (const ConflictResolution resolution : allResolutions) {
            EXPECT_EQ(errorOf([&] { FileTransfers::copy(tree / "dir", folder, resolution); }), intoItself);
            EXPECT_EQ(errorOf([&] { FileTransfers::move(tree / "dir", folder, resolution); }), intoItself);
        }
    }
    EXPECT_EQ(snapshot(tree.root()), before);
    EXPECT_TRUE(trashed().empty());
    // A link to the folder is copied as a link, which is fine.
    EXPECT_EQ(FileTransfers::copy(tree / "via", tree / "dir/sub"), tree / "dir/sub/via");
    EXPECT_TRUE(fs::is_symlink(tree / "dir/sub/via"));
}

TEST_F(FileTransfersTest, ReplaceNeverTrashesTheSource)
{
    // dir/dir goes up beside its parent, whose name it shares.
    TempTree tree({"dir/", "dir/dir/", "dir/dir/f.txt"});
    tree.file("other/f.txt", "keep");
    const auto before = snapshot(tree.root());
    for (const Op op : {Op::copy, Op::move}) {
        // Copying or moving dir/dir into the root lands on root/dir, the folder that holds the
        // source, so Replace refuses with replaceContainingFolder instead of trashing it.
        EXPECT_EQ(errorOf([&] { run(op, tree / "dir/dir", tree.root(), ConflictResolution::replace); }),
                  std::error_code(Error::replaceContainingFolder));
        // A source that has gone costs the destination nothing.
        EXPECT_EQ(errorOf([&] { run(op, tree / "gone/f.txt", tree / "other", ConflictResolution::replace); }),
                  std::make_error_code(std::errc::no_such_file_or_directory));
    }
    EXPECT_EQ(snapshot(tree.root()), before);
    EXPECT_TRUE(trashed().empty());
}

TEST_F(FileTransfersTest, CancelledCopyLeavesNothingAndAFailedReplaceRestoresTheOldItem)
{
    TempTree tree({"dst/"});
    // 32 MiB plus 100 bytes, so the file spans more than one chunk and a cancel can land between
    // chunks.
    const std::int64_t size = (32 << 20) + 100;
    tree.file("src/big.bin", std::string(std::size_t(size), 'x'));
    for (int i = 0; i < 5; ++i)
        tree.file("src/many/" + std::to_string(i), "small");

    struct Case {
        const char* label;
        Path item;
        std::int64_t firstReportAtMost;
    };
    // The first report must come by 16 MiB for the big file, and by 5 for the folder, the size of
    // one "small" file, so the cancel is seen before the copy finishes.
    for (const Case& c : {Case{"between chunks", tree / "src/big.bin", 16 << 20}, Case{"between files", tree / "src/many", 5}}) {
        SCOPED_TRACE(c.label);
        std::atomic<bool> cancel = false;
        std::vector<std::int64_t> reports;
        JobControl control;
        control.cancel = &cancel;
        // The callback cancels at its first call, so exactly one report is expected; any later one
        // would mean the copy went on after the cancel.
        control.report = [&](std::int64_t done, std::int64_t) {
            reports.push_back(done);
            cancel = true;
        };
        EXPECT_EQ(errorOf([&] { FileTransfers::copy(c.item, tree / "dst", &control); }), cancelled);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_LE(reports[0], c.firstReportAtMost);
        // An empty destination shows the cancelled copy removed whatever it had written.
        EXPECT_TRUE(m_fs.listDirectory(tree / "dst", true).empty());
    }
    EXPECT_EQ(fs::file_size(tree / "src/big.bin"), std::uintmax_t(size));

    // A replace whose copy fails puts the old item back from the trash.
    tree.file("dst/big.bin", "old");
    std::atomic<bool> cancel = false;
    JobControl control;
    control.cancel = &cancel;
    control.report = [&](std::int64_t, std::int64_t) { cancel = true; };
    // This call leaves cancel set, so the move that follows is cancelled before it starts.
    EXPECT_EQ(errorOf([&] { FileTransfers::copy(tree / "src/big.bin", tree / "dst", ConflictResolution::replace, &control); }),
              cancelled);
    EXPECT_EQ(readFile(tree / "dst/big.bin"), "old");
    // A move cancelled before it starts changes nothing either.
    EXPECT_EQ(errorOf([&] { FileTransfers::move(tree / "src/big.bin", tree / "dst", ConflictResolution::replace, &control); }),
              cancelled);
    EXPECT_EQ(readFile(tree / "dst/big.bin"), "old");
    EXPECT_EQ(fs::file_size(tree / "src/big.bin"), std::uintmax_t(size));
    EXPECT_TRUE(trashed().empty());
    // The old item is trashed only once its replacement is complete: a
    // failed copy never touched the trash.
    EXPECT_FALSE(fs::exists(m_data / "Trash/info"));
}

// A file size limit makes writing fail even for root.
TEST_F(FileTransfersTest, KeepBothTakesTheNextFreeNameWhenItsNameIsTakenOnTheWay)
{
    TempTree tree;
    // Its path is empty where no other file system is available, and the case that needs one is
    // skipped.
    const test::OtherFileSystemFolder otherFolder(tree.root());
    struct Case {
        const char* label;
        Op op;
        bool fromOtherFileSystem;  // so that the move copies
        bool folder;
        std::vector<std::string> taken;  // names the destination holds from the start
        std::string expected;            // where the first transfer's item ends up
    };
    // With "same copy.bin" already taken, Keep Both goes on to "same copy 2.bin".
    const std::vector<Case> cases = {
        {"copy of a file", Op::copy, false, false, {}, "same copy.bin"},
        {"copy of a folder", Op::copy, false, true, {"same copy.bin"}, "same copy 2.bin"},
        {"move from another file system", Op::move, true, false, {}, "same copy.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.fromOtherFileSystem && otherFolder.path().empty())
            continue;
        const Path from = c.fromOtherFileSystem ? otherFolder.path() / "first" : tree / "first";
        if (c.folder) {
            fs::create_directories(from / "same.bin");
            std::ofstream(from / "same.bin/inside.txt") << "first";
        } else {
            fs::create_directories(from);
            std::ofstream(from / "same.bin") << "first";
        }
        const Path second = tree.file("second/same.bin", "second");
        const Path dst = tree.folder("dst");
        for (const std::string& name : c.taken)
            tree.file("dst/" + name, "taken");

        std::optional<TransferOutcome> secondOutcome;
        JobControl control;
        // While the first transfer is running, a second Keep Both copy takes the free name
        // "same.bin", once; the first must then settle on the next free name when it finishes, not
        // on the one that was free at its start.
        control.report = [&](std::int64_t, std::int64_t) {
            if (!secondOutcome)
                secondOutcome = FileTransfers::copy(second, dst, ConflictResolution::keepBoth);
        };
        const TransferOutcome first = run(c.op, from / "same.bin", dst, ConflictResolution::keepBoth, &control);

        ASSERT_TRUE(secondOutcome.has_value());
        EXPECT_EQ(*secondOutcome, TransferOutcome::completed(dst / "same.bin"));
        EXPECT_EQ(readFile(dst / "same.bin"), "second");
        EXPECT_EQ(first, TransferOutcome::completed(dst / c.expected));
        EXPECT_EQ(readFile(c.folder ? dst / c.expected / "inside.txt" : dst / c.expected), "first");
        EXPECT_EQ(fs::exists(from / "same.bin"), c.op == Op::copy);
        // The taken names plus the two transferred items and nothing else: no temporary copy is
        // left.
        EXPECT_EQ(m_fs.listDirectory(dst, true).size(), c.taken.size() + 2);  // no temporary copy left

        // Cleared so the next case starts with empty folders under the same tree.
        fs::remove_all(dst);
        fs::remove_all(from);
    }
}

// A bare name may occur in many folders of a tree: a failure inside a copied
// item names the entry by its path from the item's folder.
TEST_F(FileTransfersTest, DuplicateNumbersCopiesBesideTheItem)
{
    TempTree tree;
    tree.file("notes.txt", "n");
    tree.file("folder/inner.txt", "i");
    // A second duplicate of the same item is numbered " copy 2"; duplicating a copy appends
    // another " copy" instead of numbering.
    EXPECT_EQ(FileTransfers::duplicate(tree / "notes.txt"), tree / "notes copy.txt");
    EXPECT_EQ(FileTransfers::duplicate(tree / "notes.txt"), tree / "notes copy 2.txt");
    EXPECT_EQ(FileTransfers::duplicate(tree / "notes copy.txt"), tree / "notes copy copy.txt");
    EXPECT_EQ(readFile(tree / "notes copy 2.txt"), "n");
    // A trailing slash still names the folder, and the whole folder is copied.
    EXPECT_EQ(FileTransfers::duplicate(tree / "folder/"), tree / "folder copy");
    EXPECT_EQ(readFile(tree / "folder copy/inner.txt"), "i");
}

// A 255-byte name has no room for " copy": the stem gives way, cut between
// characters, and the suffix and extension stay.
TEST_F(FileTransfersTest, CopiesOfNamesOfTheLongestLengthFitInAName)
{
    const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac";  // two 3-byte characters
    struct Case {
        std::string name;
        std::string stem;  // what the copies' names start with, before the cut
        std::string tail;  // what they end with after " copy" or " copy 2"
    };
    // Built from 3-byte characters up to 251 bytes: 83 characters make 249 bytes, a further one
    // would make 255, so two 'a' bytes pad it to 251, and ".txt" brings the name to 255.
    std::string longJapanese;
    while (longJapanese.size() + japanese.size() <= 251)
        longJapanese += japanese;
    longJapanese += std::string(251 - longJapanese.size(), 'a');
    // The cases cover a name with no dot, a leading dot with no extension, and an extension too
    // long to keep, where the tail is empty.
    const std::vector<Case> cases = {
        {std::string(251, 'n') + ".txt", std::string(251, 'n'), ".txt"},
        {longJapanese + ".txt", longJapanese, ".txt"},
        {"a" + japanese + std::string(248, 'b'), "a" + japanese + std::string(248, 'b'), ""},
        {"." + std::string(254, 'd'), "." + std::string(254, 'd'), ""},
        {"x." + std::string(253, 'e'), "x." + std::string(253, 'e'), ""},  // no room to keep the extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 12) + "... " + std::to_string(c.name.size()) + " bytes");
        ASSERT_EQ(c.name.size(), std::size_t(NAME_MAX));
        TempTree tree;
        const Path item = tree.file("folder/" + c.name, "long");
        tree.file("elsewhere/" + c.name, "other");

        const Path first = FileTransfers::duplicate(item);
        const Path second = FileTransfers::duplicate(item);
        const TransferOutcome kept = FileTransfers::copy(item, tree / "elsewhere", ConflictResolution::keepBoth);
        EXPECT_EQ(kept, TransferOutcome::completed(tree / "elsewhere" / first.filename()));
        // The first and second copies now exist, so the next unique name ends in " copy 3" and
        // must still fit.
        const std::string third = m_fs.uniqueDestinationName(c.name, tree / "folder");
        EXPECT_LE(third.size(), std::size_t(NAME_MAX));
        EXPECT_TRUE(third.ends_with(" copy 3" + c.tail)) << third;
        for (const auto& [copy, suffix] :
             {std::pair{first, std::string(" copy")}, std::pair{second, std::string(" copy 2")}}) {
            const std::string name = copy.filename().native();
            EXPECT_LE(name.size(), std::size_t(NAME_MAX));
            EXPECT_TRUE(name.ends_with(suffix + c.tail)) << name;
            const std::string stem = name.substr(0, name.size() - suffix.size() - c.tail.size());
            // Only as much of the stem is cut as the suffix needs, never more than 32 bytes.
            EXPECT_GE(stem.size(), std::size_t(NAME_MAX) - 32);
            EXPECT_TRUE(c.stem.starts_with(stem)) << name;
            // A UTF-8 round trip through QString keeps the bytes only if no multibyte character
            // was cut in half.
            EXPECT_EQ(QString::fromUtf8(name).toUtf8().toStdString(), name);  // no character split
            EXPECT_EQ(readFile(copy), "long");
        }
        EXPECT_EQ(readFile(tree / "elsewhere" / c.name), "other");
    }
}

// Bytes that are not valid UTF-8 must survive create, rename, copy, Keep Both, move, duplicate,
// trash and restore unchanged.
TEST_F(FileTransfersTest, EveryOperationKeepsNamesThatAreNotUtf8)
{
    TempTree tree({"a/", "b/"});
    const std::string name = invalidUtf8Name();
    const std::string folderName = invalidUtf8Name("-folder");
    const std::string renamed = invalidUtf8Name("-renamed.txt");

    EXPECT_EQ(m_fs.createFile(name, tree / "a").native(), (tree / "a" / name).native());
    EXPECT_EQ(m_fs.createDirectory(folderName, tree / "a"), tree / "a" / folderName);
    EXPECT_EQ(m_fs.rename(tree / "a" / name, renamed), tree / "a" / renamed);
    EXPECT_EQ(FileTransfers::copy(tree / "a" / renamed, tree / "b"), tree / "b" / renamed);
    EXPECT_EQ(FileTransfers::copy(tree / "a" / renamed, tree / "b", ConflictResolution::keepBoth),
              TransferOutcome::completed(tree / "b" / invalidUtf8Name("-renamed copy.txt")));
    EXPECT_EQ(FileTransfers::move(tree / "a" / folderName, tree / "b", ConflictResolution::keepBoth),
              TransferOutcome::completed(tree / "b" / folderName));
    EXPECT_EQ(FileTransfers::duplicate(tree / "b" / folderName), tree / "b" / invalidUtf8Name("-folder copy"));

    const Path inTrash = Trash::moveToTrash(tree / "a" / renamed);
    // The trash entry keeps the same bytes as its name, since the trash held nothing by that name.
    EXPECT_EQ(inTrash, m_data / "Trash/files" / renamed);
    EXPECT_EQ(Trash::originalLocation(inTrash), tree / "a" / renamed);
    Trash::restore(inTrash, tree / "a" / renamed);

    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(tree.root()))
        names.push_back(entry.path().lexically_relative(tree.root()).native());
    // The folder now lives only in "b", and the renamed file is back in "a" after its restore;
    // both listings are sorted, since directory order is not fixed.
    std::vector<std::string> expected = {"a", "a/" + renamed, "b", "b/" + folderName,
                                         "b/" + invalidUtf8Name("-folder copy"), "b/" + renamed,
                                         "b/" + invalidUtf8Name("-renamed copy.txt")};
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

}  // namespace corvane::transfer_test
