/*
 * Exercises Archive's compress, archiveDestination and unzip against real files in temporary
 * trees. The compress tests cover entry naming, round trips of folders, links and byte-exact
 * names, refusal to replace, progress reports, cancellation and cleanup after failure. The unzip
 * tests feed archives built by writeZip or, byte by byte, by rawZip that climb out of the
 * destination, lie about sizes, share data, lose their central directory, are encrypted or outgrow
 * the free space. Each expects a specific error code and often a path, with nothing written
 * outside. When the zip, unzip and zipinfo tools are installed, they check that other programs can
 * read what is written; otherwise those parts are skipped.
 */
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/text/text_format.h"
#include "core/archive/archive_test_support.h"
#include "core/archive/archive.h"
#include "support/temp_tree.h"

namespace corvane {

using namespace archive_test;

// ---- Compressing ----

TEST(ArchiveTest, CompressOfNothingCreatesNothing)
{
    TempTree tree;
    // An empty item list must not produce even an empty archive, so the tree's root stays empty
    // afterwards.
    Archive::compress({}, tree / "empty.zip");
    EXPECT_TRUE(fs::is_empty(tree.root()));
}

TEST(ArchiveTest, EntriesAreNamedRelativeToTheItemsFolder)
{
    TempTree tree;
    tree.file("src/a.txt", "alpha");
    tree.file("src/b.txt", "beta");
    // The zip's own folder is created only on the next line; computing the path first needs
    // nothing on disk.
    const Path zip = tree / "out/pair.zip";
    tree.folder("out");
    // Both items sit in src, so entries are named from that folder down: "a.txt", not "src/a.txt".
    Archive::compress({tree / "src/a.txt", tree / "src/b.txt"}, zip);
    // Each StoredName pairs the stored name with its UTF-8 flag; plain ASCII names such as these
    // are stored unflagged.
    EXPECT_EQ(storedNames(zip), (std::vector<StoredName>{{"a.txt", false}, {"b.txt", false}}));
    if (!haveTool("zipinfo"))
        GTEST_SKIP() << "zipinfo is not installed";
    EXPECT_EQ(run("zipinfo -1 " + shellQuoted(zip)), "a.txt\nb.txt\n");
}

TEST(ArchiveTest, FoldersLinksAndNamesSurviveARoundTrip)
{
    TempTree tree;
    tree.file("src/Docs/notes.txt", "notes");
    tree.file("src/Docs/deep/" + japanese, "nihon");
    tree.folder("src/Docs/empty");
    tree.symlink("src/Docs/link", "notes.txt");
    tree.file("src/" + cafe, "cafe");
    tree.file("src/" + test::invalidUtf8Name(), "latin1");
    ::mkfifo((tree / "src/Docs/pipe").c_str(), 0644);  // left out, never read
    const Path zip = tree / "all.zip";
    // Docs is expanded recursively, while the two loose files are named at the archive's top
    // level.
    Archive::compress({tree / "src/Docs", tree / ("src/" + cafe), tree / ("src/" + test::invalidUtf8Name())},
                                 zip);

    // Valid UTF-8 names carry the flag; other bytes are stored unflagged, as they are.
    const auto names = storedNames(zip);
    // Eight entries: Docs/, Docs/deep/, the Japanese file, Docs/empty/, Docs/link, Docs/notes.txt,
    // the cafe file and the invalid name; the pipe adds none.
    ASSERT_EQ(names.size(), 8u);
    // The folder itself comes first, with a trailing slash, and is unflagged because its name is
    // ASCII.
    EXPECT_EQ(names[0], (StoredName{"Docs/", false}));
    EXPECT_NE(std::find(names.begin(), names.end(), StoredName{"Docs/deep/" + japanese, true}), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), StoredName{cafe, true}), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), StoredName{test::invalidUtf8Name(), false}), names.end());

    Archive::unzip(zip, tree / "back");
    const std::vector<std::string> expected = {
        "Docs/", "Docs/deep/", "Docs/deep/" + japanese, "Docs/empty/", "Docs/link", "Docs/notes.txt", cafe,
        // Names made on Unix keep their bytes, UTF-8 or not.
        test::invalidUtf8Name()};
    // listTree marks folders with a trailing slash, so the empty folder and the symlink must both
    // come back as their own kinds.
    EXPECT_EQ(listTree(tree / "back"), expected);
    // The link is restored as a link with its relative target unchanged, not as a copy of
    // notes.txt.
    EXPECT_EQ(fs::read_symlink(tree / "back/Docs/link"), "notes.txt");
    EXPECT_EQ(readFile(tree / ("back/Docs/deep/" + japanese)), "nihon");

    if (!haveTool("unzip"))
        GTEST_SKIP() << "unzip is not installed";
    // unzip turns UTF-8 names into escapes under a non-UTF-8 locale.
    run("LC_ALL=C.UTF-8 unzip -q " + shellQuoted(zip) + " -d " + shellQuoted(tree / "byUnzip") + " 2>&1");
    EXPECT_EQ(readFile(tree / ("byUnzip/Docs/deep/" + japanese)), "nihon");
    EXPECT_EQ(readFile(tree / ("byUnzip/" + cafe)), "cafe");
    // Checks that the stored symlink is in the form that other extractors also recognise.
    EXPECT_EQ(fs::read_symlink(tree / "byUnzip/Docs/link"), "notes.txt");
}

TEST(ArchiveTest, CompressNeverReplacesAndLeavesNothingBehindOnFailure)
{
    TempTree tree;
    tree.file("a.txt", "a");
    tree.file("taken.zip", "precious");
    // An existing destination is an error, not something to overwrite, and the old bytes must
    // still be there.
    EXPECT_EQ(codeOf([&] { Archive::compress({tree / "a.txt"}, tree / "taken.zip"); }),
              std::errc::file_exists);
    EXPECT_EQ(readFile(tree / "taken.zip"), "precious");

    // a.txt is readable but the second item is missing, so the whole archive fails and no out.zip
    // or temporary file is left.
    EXPECT_EQ(codeOf([&] { Archive::compress({tree / "a.txt", tree / "missing"}, tree / "out.zip"); }),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(listTree(tree.root()), (std::vector<std::string>{"a.txt", "taken.zip"}));
}

TEST(ArchiveTest, CompressReportsProgressAndCanBeCancelled)
{
    TempTree tree;
    // 3 MiB is large enough for the copy to report several times within this one file.
    tree.file("big.bin", randomBytes(3 << 20));
    tree.file("small.txt", "x");
    std::vector<std::int64_t> done;
    std::int64_t total = 0;
    JobControl progress;
    progress.report = [&](std::int64_t d, std::int64_t t) {
        done.push_back(d);
        total = t;
    };
    Archive::compress({tree / "big.bin", tree / "small.txt"}, tree / "ok.zip", &progress);
    // The total is the sum of the source sizes: 3145728 + 1 = 3145729 bytes.
    EXPECT_EQ(total, (3 << 20) + 1);
    ASSERT_GE(done.size(), 3u);  // between chunks of the large file
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    // The last report covers every byte, so a progress bar reaches its end.
    EXPECT_EQ(done.back(), total);

    std::atomic<bool> cancel = false;
    progress.cancel = &cancel;
    // Setting cancel on the first report makes the compress see it on its next check and throw
    // operation_canceled.
    progress.report = [&](std::int64_t, std::int64_t) { cancel = true; };
    EXPECT_EQ(codeOf([&] { Archive::compress({tree / "big.bin"}, tree / "cancelled.zip", &progress); }),
              std::errc::operation_canceled);
    // Neither the archive nor its temporary file remains.
    EXPECT_EQ(listTree(tree.root()), (std::vector<std::string>{"big.bin", "ok.zip", "small.txt"}));
}

TEST(ArchiveTest, ArchiveDestinationNaming)
{
    // Names ending in a slash are made as folders.
    TempTree tree({"photo.jpg", "Docs/", ".profile", "archive.tar.gz"});
    struct Case {
        std::vector<Path> items;
        std::string expected;
    };
    // A single item gives its name with only the last extension swapped, so "archive.tar.gz"
    // becomes "archive.tar.zip", a leading-dot name is kept whole, and several items share
    // "Archive.zip".
    const Case cases[] = {
        {{tree / "photo.jpg"}, "photo.zip"},
        {{tree / "Docs"}, "Docs.zip"},
        {{tree / ".profile"}, ".profile.zip"},
        {{tree / "archive.tar.gz"}, "archive.tar.zip"},
        {{tree / "photo.jpg", tree / "Docs", tree / ".profile"}, "Archive.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Archive::archiveDestination(c.items, tree.root()), tree / c.expected);
    }
    const std::vector<Path> three = {tree / "photo.jpg", tree / "Docs", tree / ".profile"};
    // Each compress takes the name just chosen, so the next call has to step past it: "Archive
    // copy.zip", then "Archive copy 2.zip".
    Archive::compress(three, Archive::archiveDestination(three, tree.root()));
    EXPECT_EQ(Archive::archiveDestination(three, tree.root()), tree / "Archive copy.zip");
    Archive::compress(three, Archive::archiveDestination(three, tree.root()));
    EXPECT_EQ(Archive::archiveDestination(three, tree.root()), tree / "Archive copy 2.zip");
}

// ---- Extracting ----

TEST(ArchiveTest, ExtractOfWhatIsNotAZipFailsAsCorrupt)
{
    TempTree tree;
    tree.file("fake.zip", "this is plain text, not an archive");
    const std::error_code corrupt = Error::fileReadCorruptFile;
    // Bytes that are not a zip count as a corrupt file rather than as a generic read failure.
    EXPECT_EQ(codeOf([&] { Archive::unzip(tree / "fake.zip", tree / "out"); }), corrupt);
    // A missing archive keeps the operating system's own code instead of being reported as
    // corrupt.
    EXPECT_EQ(codeOf([&] { Archive::unzip(tree / "missing.zip", tree / "out"); }),
              std::errc::no_such_file_or_directory);
    // A zip cut off before its central directory.
    tree.file("cut.zip", std::string("PK\x03\x04", 4) + std::string(40, '\0'));
    EXPECT_EQ(codeOf([&] { Archive::unzip(tree / "cut.zip", tree / "out"); }), corrupt);
}

TEST(ArchiveTest, ArchivesMadeByZipExtractWithNamesIntact)
{
    if (!haveTool("zip"))
        GTEST_SKIP() << "zip is not installed";
    TempTree tree;
    tree.file("src/Fotos/" + japanese, "nihon");
    tree.file("src/" + cafe, "cafe");
    // Running zip from inside src keeps "src/" out of the stored names.
    run("cd " + shellQuoted(tree / "src") + " && zip -r -q ../made.zip Fotos " + shellQuoted(cafe));
    // Stored unflagged, as UTF-8, by zip on Linux.
    EXPECT_FALSE(storedNames(tree / "made.zip").at(0).utf8Flag);
    Archive::unzip(tree / "made.zip", tree / "out");
    // An unflagged name from a Unix host is kept byte for byte, which here is already UTF-8.
    EXPECT_EQ(listTree(tree / "out"), (std::vector<std::string>{"Fotos/", "Fotos/" + japanese, cafe}));
    EXPECT_EQ(readFile(tree / ("out/Fotos/" + japanese)), "nihon");
}

TEST(ArchiveTest, ExtractNeverReplacesAnExistingItem)
{
    TempTree tree;
    // new.txt comes before old.txt, so it is written before the clash stops the extraction.
    writeZip(tree / "a.zip", {{ZipEntry::folder, "Docs/"}, {ZipEntry::file, "Docs/new.txt", "new"},
                              {ZipEntry::file, "Docs/old.txt", "from archive"}});
    tree.file("out/Docs/old.txt", "precious");
    try {
        Archive::unzip(tree / "a.zip", tree / "out");
        FAIL() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::file_exists);
        // The error names the path that clashed, in canonical form, so a caller can show which
        // item is in the way.
        EXPECT_EQ(e.path1(), fs::canonical(tree / "out/Docs/old.txt"));
    }
    // A folder merges into the existing one; the taken name keeps its file.
    EXPECT_EQ(readFile(tree / "out/Docs/new.txt"), "new");
    EXPECT_EQ(readFile(tree / "out/Docs/old.txt"), "precious");
}

TEST(ArchiveTest, HostileArchivesWriteNothingOutsideTheDestination)
{
    struct Case {
        const char* label;
        std::vector<ZipEntry> entries;  // "@OUT@" is replaced by the outside folder
        std::error_code error;
        std::vector<std::string> extracted;  // what the destination holds afterwards
    };
    // Entries that would escape the destination are reported with the same code as a corrupt
    // archive.
    const std::error_code refused = Error::fileReadCorruptFile;
    const std::error_code none;
    const std::error_code taken = std::make_error_code(std::errc::file_exists);
    // 300 bytes in one component is longer than common file systems allow for a single name.
    const std::string longName(300, 'n');
    const Case cases[] = {
        {"dot-dot", {{ZipEntry::file, "ok.txt", "ok"}, {ZipEntry::file, "../evil", "x"}}, refused, {"ok.txt"}},
        {"nested dot-dot", {{ZipEntry::file, "a/../../evil", "x"}}, refused, {}},
        // Made on Unix: a backslash is part of the name, not a separator.
        {"backslashes", {{ZipEntry::file, "..\\evil", "x"}}, none, {"..\\evil"}},
        {"absolute", {{ZipEntry::file, "@OUT@/evil", "x"}}, refused, {}},
        {"absolute link target, then a file through it",
         {{ZipEntry::link, "link", "@OUT@"}, {ZipEntry::file, "link/evil", "x"}}, refused, {"link"}},
        {"relative link, then a file through it",
         {{ZipEntry::link, "up", ".."}, {ZipEntry::file, "up/outside/evil", "x"}}, refused, {"up"}},
        {"link, then a file of the same name",
         {{ZipEntry::link, "evil", "@OUT@/evil"}, {ZipEntry::file, "evil", "x"}}, taken, {"evil"}},
        {"name too long", {{ZipEntry::file, longName, "x"}}, std::make_error_code(std::errc::filename_too_long), {}},
        {"unflagged non-UTF-8 name", {{ZipEntry::file, "caf\xe9", "x"}}, none, {"caf\xe9"}},
        {"flagged non-UTF-8 name", {{ZipEntry::file, "caf\xe9", "x", true}}, refused, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree({"dest/", "outside/"});
        writeZip(tree / "evil.zip", pointingOutside(c.entries, tree / "outside"));
        const std::error_code code = codeOf([&] { Archive::unzip(tree / "evil.zip", tree / "dest"); });
        EXPECT_EQ(code, c.error);
        // For "dot-dot", dest/../evil would land at the root as "evil", so the root listing also
        // has to stay at exactly these three names.
        EXPECT_TRUE(fs::is_empty(tree / "outside"));
        std::vector<std::string> top;
        for (const auto& entry : fs::directory_iterator(tree.root()))
            top.push_back(entry.path().filename().native());
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"dest", "evil.zip", "outside"}));
        EXPECT_EQ(listTree(tree / "dest"), c.extracted);
    }
}

TEST(ArchiveTest, ExtractReportsProgressAndACancelLeavesNoPartialFile)
{
    TempTree tree;
    // Random bytes barely compress, so the entry stays about 4 MiB and is read in many steps.
    const std::string big = randomBytes(4 << 20);
    writeZip(tree / "big.zip", {{ZipEntry::file, "first.txt", "first"}, {ZipEntry::file, "big.bin", big}});
    std::int64_t lastDone = -1, lastTotal = 0;
    JobControl progress;
    progress.report = [&](std::int64_t d, std::int64_t t) {
        EXPECT_GE(d, lastDone);
        lastDone = d;
        lastTotal = t;
    };
    Archive::unzip(tree / "big.zip", tree / "whole", &progress);
    EXPECT_EQ(readFile(tree / "whole/big.bin"), big);
    // The total is the archive's own size, so progress counts archive bytes read, not uncompressed
    // bytes written.
    EXPECT_EQ(lastTotal, static_cast<std::int64_t>(fs::file_size(tree / "big.zip")));
    EXPECT_GT(lastDone, 0);

    std::atomic<bool> cancel = false;
    progress.cancel = &cancel;
    progress.report = [&](std::int64_t d, std::int64_t) {
        // Cancelling only past 1 MiB makes it land in the middle of big.bin, after first.txt is
        // done.
        if (d > (1 << 20))
            cancel = true;
    };
    EXPECT_EQ(codeOf([&] { Archive::unzip(tree / "big.zip", tree / "part", &progress); }),
              std::errc::operation_canceled);
    // first.txt was complete and stays; the half-written big.bin is removed.
    EXPECT_EQ(listTree(tree / "part"), (std::vector<std::string>{"first.txt"}));
}


// ---- Damaged, hostile and unusual archives ----

TEST(ArchiveTest, AFullDiskStopsTheExtractionAndRemovesThePartialFile)
{
    TempTree tree;
    // 20 MB of zeros, compressed to a few kilobytes, onto 8 MiB of room.
    writeZip(tree / "big.zip", {{ZipEntry::file, "first.txt", "first"},
                                {ZipEntry::file, "big.bin", std::string(20 << 20, '\0')},
                                {ZipEntry::file, "last.txt", "last"}});
    tree.folder("out");
    openToAll(tree);
    // The second argument is 8 MiB, the room the comment above sets against 20 MiB of output.
    const ChildOutcome outcome = inChild([&] { Archive::unzip(tree / "big.zip", tree / "out"); }, 8 << 20);
    // The write's own error, naming the entry; the cut-off file is gone.
    EXPECT_EQ(outcome, (ChildOutcome{codeName(std::make_error_code(std::errc::file_too_large)),
                                     fs::canonical(tree / "out").native() + "/big.bin"}));
    // Only the file written before the failure remains; big.bin, cut off part-way, is gone.
    EXPECT_EQ(listTree(tree / "out"), (std::vector<std::string>{"first.txt"}));
}

TEST(ArchiveTest, DamagedEntriesFailAsCorruptAndLeaveNoFile)
{
    const std::string body = "0123456789abcdefghij";
    std::string flipped = rawZip({{"ok.txt", "fine"}, {"data.txt", body}});
    // The body is found in the raw bytes, so rawZip stores it uncompressed; flipping one bit of
    // its sixth byte must break its check.
    flipped[flipped.find(body) + 5] ^= 0x01;
    struct Case {
        const char* label;
        std::string zip;
    };
    // 1 << 32 is 4294967296, so the declared 20 + 4294967296 = 4294967316 matches the true size of
    // 20 in its low 32 bits; only a full 64-bit comparison catches it.
    const std::int64_t fourGiB = std::int64_t(1) << 32;
    const Case cases[] = {
        {"one flipped data byte", flipped},
        {"longer than declared", rawZip({{"ok.txt", "fine"}, {"data.txt", body, 3, false, 10}})},
        {"shorter than declared", rawZip({{"ok.txt", "fine"}, {"data.txt", body, 3, false, 30}})},
        {"zip64 size off by 4 GiB",
         rawZip({{"ok.txt", "fine"}, {"data.txt", body, 3, false, std::int64_t(body.size()) + fourGiB, true}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        writeBytes(tree / "damaged.zip", c.zip);
        try {
            Archive::unzip(tree / "damaged.zip", tree / "out");
            ADD_FAILURE() << "extracted";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.code(), std::error_code(Error::fileReadCorruptFile));
            // The error names the damaged entry, while ok.txt before it is extracted and left in
            // place.
            EXPECT_EQ(e.path1().filename(), "data.txt");
        }
        EXPECT_EQ(listTree(tree / "out"), (std::vector<std::string>{"ok.txt"}));
    }
}

TEST(ArchiveTest, AnyFlippedDataByteEitherFailsOrChangesNothing)
{
    TempTree tree;
    // Half random and half repeated, so the compressed stream has both literal data and
    // back-references to damage.
    const std::string text = randomBytes(3000) + std::string(3000, 'a');
    writeZip(tree / "good.zip", {{ZipEntry::file, "a.bin", text}, {ZipEntry::file, "b.txt", std::string(5000, 'b')}});
    const std::string good = readFile(tree / "good.zip");
    // The compressed data lies between the first local header's name and the central directory.
    const std::size_t dataBegin = good.find("a.bin") + 5;
    const std::size_t dataEnd = good.find(std::string("PK\x01\x02", 4));
    // A fixed seed makes the 300 flipped positions the same on every run.
    std::mt19937 rng(11);
    int failures = 0;
    for (int i = 0; i < 300; ++i) {
        std::string mutated = good;
        const std::size_t at = dataBegin + rng() % (dataEnd - dataBegin);
        mutated[at] = static_cast<char>(mutated[at] ^ (1 << (rng() % 8)));
        writeBytes(tree / "mutated.zip", mutated);
        // Each attempt gets its own folder, so a file left by one run cannot be mistaken for the
        // next one's output.
        const Path out = tree / ("out" + std::to_string(i));
        if (codeOf([&] { Archive::unzip(tree / "mutated.zip", out); })) {
            ++failures;
            continue;
        }
        // Whatever extracts without an error is exactly what was packed.
        ASSERT_TRUE(readFile(out / "a.bin") == text) << "corrupted by byte " << at;
        ASSERT_TRUE(readFile(out / "b.txt") == std::string(5000, 'b')) << "corrupted by byte " << at;
    }
    // More than 250 of 300 single-bit flips must be caught; the rest may succeed only with exact
    // contents.
    EXPECT_GT(failures, 250);
}

TEST(ArchiveTest, AnArchiveWithoutItsCentralDirectoryIsRefused)
{
    TempTree tree;
    writeZip(tree / "whole.zip", {{ZipEntry::file, "notes.txt", "notes"}, {ZipEntry::link, "link", "notes.txt"}});
    const std::string whole = readFile(tree / "whole.zip");
    const std::size_t directory = whole.find(std::string("PK\x01\x02", 4));
    // rfind finds the last end-of-central-directory signature, so cutting there drops only that
    // record.
    const std::size_t end = whole.rfind(std::string("PK\x05\x06", 4));
    // The local headers stay whole in all three cuts, so refusing them means entries are read only
    // through the central directory.
    const std::pair<const char*, std::string> cases[] = {
        {"end record cut off", whole.substr(0, end)},
        {"directory cut off", whole.substr(0, directory)},
        {"cut in the directory", whole.substr(0, directory + 10)},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        writeBytes(tree / "cut.zip", bytes);
        EXPECT_EQ(codeOf([&] { Archive::unzip(tree / "cut.zip", tree / "out"); }),
                  std::error_code(Error::fileReadCorruptFile));
        EXPECT_FALSE(fs::exists(tree / "out/notes.txt"));
        // is_symlink does not follow the link, so this catches a link even when its target is
        // missing.
        EXPECT_FALSE(fs::is_symlink(tree / "out/link"));
    }
}

TEST(ArchiveTest, NamesSurviveOurOwnRoundTripByteForByte)
{
    TempTree tree;
    const std::string nfc = "caf\xc3\xa9.txt";
    const std::string nfd = "cafe\xcc\x81.txt";
    // The names mix a backslash, stray high bytes, a truncated lead byte and two byte forms of
    // what looks like the same name.
    const std::vector<std::string> names = {"back\\slash", "bad\xff", "caf\xe9", "lone\xc3", nfc, nfd};
    for (const std::string& name : names)
        tree.file("src/Names/" + name, name);
    Archive::compress({tree / "src/Names"}, tree / "names.zip");
    Archive::unzip(tree / "names.zip", tree / "back");
    // Both forms of the accented name must come back as two separate files, so names are never
    // normalized.
    EXPECT_EQ(listTree(tree / "back/Names"), listTree(tree / "src/Names"));
    for (const std::string& name : names)
        EXPECT_EQ(readFile(tree / "back/Names" / name), name);
}

TEST(ArchiveTest, NamesFromOtherHostsAreDecodedByTheirHost)
{
    const std::string nihon = "\x93\xfa\x96\x7b.txt";     // "日本.txt" in CP932
    const std::string hyou = "\x95\x5c\\\x95\x5c.txt";     // "表\表.txt": 0x5C as a second byte, then a separator
    const std::string nfd = "cafe\xcc\x81.txt";
    struct Case {
        const char* label;
        // The third RawEntry field is the host as the labels read it: 0 DOS, 3 Unix, 10 NTFS; the
        // fourth is the UTF-8 flag.
        RawEntry entry;
        LegacyNameEncoding legacy;
        std::string expected;
    };
    // On DOS and NTFS hosts a backslash becomes a separator; on Unix it stays part of the name.
    const Case cases[] = {
        {"DOS, backslash separators", {"Docs\\notes.txt", "x", 0}, LegacyNameEncoding::cp437, "Docs/notes.txt"},
        {"NTFS, flagged, backslash separators", {"Docs\\" + nfd, "x", 10, true}, LegacyNameEncoding::cp437,
         "Docs/" + nfd},
        {"Unix, backslash kept", {"Docs\\notes.txt", "x", 3}, LegacyNameEncoding::cp437, "Docs\\notes.txt"},
        {"Unix, flagged NFD kept", {nfd, "x", 3, true}, LegacyNameEncoding::cp437, nfd},
        {"DOS, CP437", {"caf\x82.txt", "x", 0}, LegacyNameEncoding::cp437, "caf\xc3\xa9.txt"},
        {"DOS, unflagged UTF-8 kept", {"caf\xc3\xa9.txt", "x", 0}, LegacyNameEncoding::cp932, "caf\xc3\xa9.txt"},
        {"DOS, CP932 for Japanese users", {nihon, "x", 0}, LegacyNameEncoding::cp932,
         "\xe6\x97\xa5\xe6\x9c\xac.txt"},
        {"DOS, CP932 read as CP437 otherwise", {nihon, "x", 0}, LegacyNameEncoding::cp437,
         "\xc3\xb4\xc2\xb7\xc3\xbb{.txt"},
        {"DOS, CP932 second byte 0x5C is no separator", {hyou, "x", 0}, LegacyNameEncoding::cp932,
         "\xe8\xa1\xa8/\xe8\xa1\xa8.txt"},
        {"DOS, not CP932, falls back to CP437", {"caf\x82.txt", "x", 0}, LegacyNameEncoding::cp932,
         "caf\xc3\xa9.txt"},
        {"Unix, CP932 bytes kept", {nihon, "x", 3}, LegacyNameEncoding::cp932, nihon},
        {"DOS, Unicode Path field", {"caf\x82.txt", "x", 0, false, -1, false, -1, unicodePathField("caf\x82.txt", nfd)},
         LegacyNameEncoding::cp437, nfd},
        {"DOS, stale Unicode Path field ignored",
         {"caf\x82.txt", "x", 0, false, -1, false, -1, unicodePathField("old.txt", nfd)}, LegacyNameEncoding::cp437,
         "caf\xc3\xa9.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        writeBytes(tree / "names.zip", rawZip({c.entry}));
        // No progress callback is passed, only the legacy encoding.
        Archive::unzip(tree / "names.zip", tree / "out", nullptr, c.legacy);
        EXPECT_EQ(readFile(tree / "out" / c.expected), "x");
    }

    // A DOS name climbing out through backslashes is refused like any other.
    TempTree tree({"out/"});
    // Host 0 turns the backslash into a separator, so the name becomes ../evil and is refused.
    writeBytes(tree / "evil.zip", rawZip({{"..\\evil", "x", 0}}));
    EXPECT_EQ(codeOf([&] { Archive::unzip(tree / "evil.zip", tree / "out"); }),
              std::error_code(Error::fileReadCorruptFile));
    // out/../evil would be the root's own "evil".
    EXPECT_FALSE(fs::exists(tree / "evil"));
}

TEST(ArchiveTest, EncryptedArchivesAreRefusedAsEncrypted)
{
    // One archive per libarchive encryption mode; each must be refused with its own code, not as
    // corrupt.
    for (const char* method : {"traditional", "aes256"}) {
        SCOPED_TRACE(method);
        TempTree tree;
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        if (archive_write_set_options(a, (std::string("zip:encryption=") + method).c_str()) != ARCHIVE_OK) {
            archive_write_free(a);
            continue;  // this libarchive cannot encrypt that way
        }
        archive_write_set_passphrase(a, "secret");
        ASSERT_EQ(archive_write_open_filename(a, (tree / "locked.zip").c_str()), ARCHIVE_OK);
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, "secret.txt");
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size is the 6 bytes of "hidden" written below.
        archive_entry_set_size(entry, 6);
        archive_write_header(a, entry);
        archive_write_data(a, "hidden", 6);
        archive_entry_free(entry);
        archive_write_close(a);
        archive_write_free(a);
        EXPECT_EQ(codeOf([&] { Archive::unzip(tree / "locked.zip", tree / "out"); }),
                  std::error_code(Error::archiveEncrypted));
        EXPECT_FALSE(fs::exists(tree / "out/secret.txt"));
    }
}

TEST(ArchiveTest, FailuresNameTheOperatingSystemsReasonAndPath)
{
    TempTree tree;
    tree.file("src/a.txt", "a");
    tree.file("src/locked.txt", "locked");
    tree.file("src/Closed/inside.txt", "inside");
    writeZip(tree / "ok.zip", {{ZipEntry::file, "a.txt", "a"}});
    writeZip(tree / "private.zip", {{ZipEntry::file, "a.txt", "a"}});
    tree.folder("readonly");
    tree.file("plain", "a file, not a folder");
    openToAll(tree);
    ::chmod((tree / "readonly").c_str(), 0555);
    ::chmod((tree / "src/locked.txt").c_str(), 0);
    ::chmod((tree / "src/Closed").c_str(), 0);
    ::chmod((tree / "private.zip").c_str(), 0);
    const std::string denied = codeName(std::make_error_code(std::errc::permission_denied));
    struct Case {
        const char* label;
        std::function<void()> work;
        ChildOutcome expected;
    };
    // Each case runs in inChild, and its result, an error name and the path involved, must match
    // the operating system's reason and path exactly.
    const Case cases[] = {
        {"extract into a read-only folder", [&] { Archive::unzip(tree / "ok.zip", tree / "readonly"); },
         {denied, (tree / "readonly/a.txt").native()}},
        {"extract below a file", [&] { Archive::unzip(tree / "ok.zip", tree / "plain/out"); },
         {codeName(std::make_error_code(std::errc::not_a_directory)), (tree / "plain/out").native()}},
        {"extract an unreadable archive", [&] { Archive::unzip(tree / "private.zip", tree / "out"); },
         {denied, (tree / "private.zip").native()}},
        {"compress into a read-only folder", [&] { Archive::compress({tree / "src/a.txt"}, tree / "readonly/a.zip"); },
         {denied, (tree / "readonly/a.zip").native()}},
        {"compress an unreadable file",
         [&] { Archive::compress({tree / "src/a.txt", tree / "src/locked.txt"}, tree / "a.zip"); },
         {denied, (tree / "src/locked.txt").native()}},
        {"compress an unreadable folder", [&] { Archive::compress({tree / "src/Closed"}, tree / "b.zip"); },
         {denied, (tree / "src/Closed").native()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(inChild(c.work), c.expected);
    }
    // The failed compress calls leave neither destination behind.
    EXPECT_FALSE(fs::exists(tree / "a.zip"));
    EXPECT_FALSE(fs::exists(tree / "b.zip"));
}

TEST(ArchiveTest, OverlappingEntriesAreRefused)
{
    TempTree tree;
    // Three names for the bytes of one entry: a bomb's way to multiply its size.
    std::vector<RawEntry> entries = {{"a.bin", std::string(4096, 'z')}, {"b.bin", "", 3}, {"c.bin", "", 3}};
    // sharesDataOf = 0 points b.bin and c.bin at a.bin's bytes; copying the data keeps their
    // declared sizes and checks consistent.
    entries[1].sharesDataOf = 0;
    entries[1].data = entries[0].data;
    entries[2].sharesDataOf = 0;
    entries[2].data = entries[0].data;
    writeBytes(tree / "bomb.zip", rawZip(entries));
    EXPECT_EQ(codeOf([&] { Archive::unzip(tree / "bomb.zip", tree / "out"); }),
              std::error_code(Error::fileReadCorruptFile));
    // a.bin is absent too, so the overlap is found before the first entry is written.
    EXPECT_FALSE(fs::exists(tree / "out/a.bin"));
}

TEST(ArchiveTest, ContentsLargerThanTheFreeSpaceAreRefusedBeforeWriting)
{
    TempTree tree;
    struct statvfs volume;
    ASSERT_EQ(::statvfs(tree.root().c_str(), &volume), 0);
    // f_bavail times f_frsize gives the bytes available to an unprivileged writer on the tree's
    // volume.
    const std::int64_t available = std::int64_t(volume.f_bavail) * std::int64_t(volume.f_frsize);
    // Each entry alone would fit; together they do not.
    const std::int64_t each = available / 2 + (std::int64_t(1) << 30);
    writeBytes(tree / "bomb.zip", rawZip({{"small.txt", "small"},
                                          {"one.bin", "x", 3, false, each, true},
                                          {"two.bin", "y", 3, false, each, true}}));
    try {
        Archive::unzip(tree / "bomb.zip", tree / "out");
        FAIL() << "extracted";
    } catch (const NotEnoughSpaceError& e) {
        EXPECT_EQ(e.code(), std::error_code(Error::notEnoughSpace));
        EXPECT_EQ(e.path1(), tree / "out");
        // needed is the sum of the declared sizes: both large entries plus the 5 bytes of
        // small.txt.
        EXPECT_EQ(e.needed(), std::uint64_t(2 * each + 5));
        // The volume's free space can change while the test runs, so a 1 GiB tolerance is allowed.
        EXPECT_NEAR(double(e.available()), double(available), double(1 << 30));
        const QString message = describeError(e);
        // The message must show both sizes formatted as formatFileSize formats them.
        EXPECT_TRUE(message.contains(formatFileSize(std::int64_t(e.needed())))) << message.toStdString();
        EXPECT_TRUE(message.contains(formatFileSize(std::int64_t(e.available())))) << message.toStdString();
    }
    // Not even small.txt is written, since the space check comes before any entry.
    EXPECT_TRUE(fs::is_empty(tree / "out"));
}

}  // namespace corvane
