// Extracting where the user expects the contents, from zip and the other
// formats libarchive reads.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "core/archive/archive_names.h"
#include "core/archive/archive_test_support.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/archive/archive.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using namespace archive_test;

namespace {

// One entry to write into a tar or 7z archive; contents is the data of a file, the target of a
// symbolic or hard link, and unused for a folder, device or pipe.
struct StreamEntry {
    enum Kind { file, folder, link, hardlink, device, pipe };
    Kind kind;
    std::string name;
    std::string contents = {};  // the target for links
};

// Compression laid over the tar stream; none gives a plain .tar and is the value used with 7z.
enum class Filter { none, gzip, bzip2, xz, zstd };

// Writes a tar (pax) or, with `sevenZip`, a 7z archive with libarchive.
void writeStream(const Path& path, const std::vector<StreamEntry>& entries, Filter filter = Filter::gzip,
                 bool sevenZip = false)
{
    archive* a = archive_write_new();
    if (sevenZip)
        archive_write_set_format_7zip(a);
    else
        archive_write_set_format_pax_restricted(a);
    switch (filter) {
    case Filter::none: break;
    case Filter::gzip: archive_write_add_filter_gzip(a); break;
    case Filter::bzip2: archive_write_add_filter_bzip2(a); break;
    case Filter::xz: archive_write_add_filter_xz(a); break;
    case Filter::zstd: archive_write_add_filter_zstd(a); break;
    }
    // On failure ASSERT_EQ returns from this void helper at once, so nothing further is written
    // and the calling test fails on what the archive lacks.
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK) << archive_error_string(a);
    for (const StreamEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, e.name.c_str());
        // Every entry gets mode 0755 and the mtime 1000000000 seconds, which
        // TheArchivedItemIsDescribedByItsEntry expects as its `stored` time.
        archive_entry_set_perm(entry, 0755);
        archive_entry_set_mtime(entry, 1000000000, 0);
        switch (e.kind) {
        case StreamEntry::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The header's size must match the bytes written below for the entry.
            archive_entry_set_size(entry, la_int64_t(e.contents.size()));
            break;
        case StreamEntry::folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case StreamEntry::link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_copy_symlink(entry, e.contents.c_str());
            break;
        // A hard link is a regular-file entry naming an earlier path; it carries no data, so only
        // plain files reach archive_write_data.
        case StreamEntry::hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_copy_hardlink(entry, e.contents.c_str());
            break;
        case StreamEntry::device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            // A character device entry, used to check that extraction refuses device nodes.
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        case StreamEntry::pipe: archive_entry_set_filetype(entry, AE_IFIFO); break;
        }
        // libarchive's codes rise toward ARCHIVE_OK, so this accepts OK and WARN and flags FAILED
        // or FATAL with the entry's name.
        EXPECT_GE(archive_write_header(a, entry), ARCHIVE_WARN) << e.name << ": " << archive_error_string(a);
        if (e.kind == StreamEntry::file)
            archive_write_data(a, e.contents.data(), e.contents.size());
        archive_entry_free(entry);
    }
    // Closing flushes the compressor and writes the archive's end before the handle is freed.
    archive_write_close(a);
    archive_write_free(a);
}

// Runs extractArchive and gives back the error code codeOf reports for the call; keepBoth is the
// default resolution.
std::error_code extractCode(const Path& archive, const Path& folder,
                            ConflictResolution resolution = ConflictResolution::keepBoth)
{
    return codeOf([&] { Archive::extractArchive(archive, folder, resolution); });
}

}  // namespace

// Each name must map to its kind and to the stem used as a folder name: endings match in any case
// ("Data.ZIP", "src.TGZ"), a double ending such as ".tar.bz2" is dropped whole while the dot in
// "v1.2" stays, a bare ".gz" is no archive, and a name that is only an ending (".zip", "zip")
// keeps its full name.
TEST(ArchivePlaceTest, ArchiveNamesByTheirEnding)
{
    using ArchiveNames::Kind;
    struct Case {
        const char* name;
        Kind kind;
        const char* stem;
    };
    const Case cases[] = {
        {"Docs.zip", Kind::zip, "Docs"},         {"Data.ZIP", Kind::zip, "Data"},
        {"src.tar", Kind::stream, "src"},        {"src.tar.gz", Kind::stream, "src"},
        {"src.TGZ", Kind::stream, "src"},        {"v1.2.tar.bz2", Kind::stream, "v1.2"},
        {"a.tbz2", Kind::stream, "a"},           {"a.tar.xz", Kind::stream, "a"},
        {"a.txz", Kind::stream, "a"},            {"a.tar.zst", Kind::stream, "a"},
        {"a.tzst", Kind::stream, "a"},           {"photos.7z", Kind::stream, "photos"},
        {"book.rar", Kind::stream, "book"},      {"notes.gz", Kind::none, "notes.gz"},
        {"report.pdf", Kind::none, "report.pdf"}, {".zip", Kind::none, ".zip"},
        {"zip", Kind::none, "zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArchiveNames::kindOf(c.name), c.kind);
        EXPECT_EQ(ArchiveNames::stem(c.name), c.stem);
    }
}

// A single top-level item keeps its own name; several go into a folder named after the archive's
// stem, which becomes "Pack copy" when "Pack" is taken. Leading "./" entries are not a top level,
// so "./x/" is the one item.
TEST(ArchivePlaceTest, OneTopLevelItemIsPlacedAsItIsSeveralGoIntoAFolder)
{
    struct Case {
        const char* label;
        std::string archive;
        std::vector<std::string> entries;  // "name" or "name/" for a folder
        std::vector<std::string> before;   // the destination's items beforehand
        Archive::ExtractionTarget target;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"one folder", "Docs.zip", {"Docs/", "Docs/a.txt"}, {}, {"Docs", true, false}, {"Docs/", "Docs/a.txt"}},
        {"one file", "one.zip", {"a.txt"}, {"b.txt"}, {"a.txt", true, false}, {"a.txt", "b.txt"}},
        {"several items", "Pack.zip", {"a.txt", "Sub/", "Sub/b.txt"}, {}, {"Pack", false, false},
         {"Pack/", "Pack/Sub/", "Pack/Sub/b.txt", "Pack/a.txt"}},
        {"several items, the archive's name taken", "Pack.zip", {"a.txt", "b.txt"}, {"Pack"},
         {"Pack copy", false, false}, {"Pack", "Pack copy/", "Pack copy/a.txt", "Pack copy/b.txt"}},
        {"one item below dot folders", "dots.tar.gz", {"./", "./x/", "./x/a"}, {}, {"x", true, false},
         {"x/", "x/a"}},
        {"nothing", "empty.tar.gz", {}, {}, {"empty", false, false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree({"dest/"});
        for (const std::string& name : c.before)
            tree.file("dest/" + name, "before");
        const Path archive = tree / c.archive;
        // Only zip names go through the zip helper; every other name is written by libarchive as a
        // gzip-compressed tar, whatever its ending.
        if (ArchiveNames::kindOf(c.archive) == ArchiveNames::Kind::zip) {
            std::vector<ZipEntry> entries;
            for (const std::string& name : c.entries)
                entries.push_back({name.back() == '/' ? ZipEntry::folder : ZipEntry::file, name, name});
            writeZip(archive, entries);
        } else {
            std::vector<StreamEntry> entries;
            for (const std::string& name : c.entries)
                entries.push_back({name.back() == '/' ? StreamEntry::folder : StreamEntry::file, name, name});
            writeStream(archive, entries);
        }
        EXPECT_EQ(Archive::extractionTarget(archive, tree / "dest"), c.target);
        // Even with skip, the folder made for several items takes a free name ("Pack copy")
        // instead of being skipped, as the "archive's name taken" case expects.
        const std::optional<Path> placed = Archive::extractArchive(archive, tree / "dest", ConflictResolution::skip);
        // An empty archive returns no path and leaves the destination empty.
        EXPECT_EQ(placed, c.entries.empty() ? std::nullopt : std::optional<Path>(tree / "dest" / c.target.name));
        // Nothing else, and no hidden folder left behind.
        EXPECT_EQ(listTree(tree / "dest"), c.after);
    }
}

// A single top-level folder whose name is taken follows the answer given: skip places nothing and
// returns no path, keepBoth extracts beside it as "Docs copy", and replace moves the old "Docs" to
// the trash and places the new one.
TEST(ArchivePlaceTest, ATakenNameIsReplacedKeptOrSkippedAsAnswered)
{
    TempTree trashHome;
    // The trash lives under XDG_DATA_HOME, pointed here at a temporary folder so that replaced
    // items land where the test can list them.
    test::ScopedEnv env("XDG_DATA_HOME", trashHome.root().native());
    struct Case {
        ConflictResolution resolution;
        std::optional<std::string> placed;
        std::vector<std::string> after;
        std::vector<std::string> trashed;
    };
    const Case cases[] = {
        {ConflictResolution::skip, std::nullopt, {"Docs/", "Docs/old.txt"}, {}},
        {ConflictResolution::keepBoth, "Docs copy", {"Docs copy/", "Docs copy/new.txt", "Docs/", "Docs/old.txt"}, {}},
        {ConflictResolution::replace, "Docs", {"Docs/", "Docs/new.txt"}, {"Docs/", "Docs/old.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.resolution));
        TempTree tree({"dest/Docs/", "dest/Docs/old.txt"});
        writeZip(tree / "Docs.zip", {{ZipEntry::folder, "Docs/"}, {ZipEntry::file, "Docs/new.txt", "new"}});
        EXPECT_EQ(Archive::extractionTarget(tree / "Docs.zip", tree / "dest"),
                  (Archive::ExtractionTarget{"Docs", true, true}));
        const std::optional<Path> placed = Archive::extractArchive(tree / "Docs.zip", tree / "dest", c.resolution);
        EXPECT_EQ(placed, c.placed ? std::optional<Path>(tree / "dest" / *c.placed) : std::nullopt);
        EXPECT_EQ(listTree(tree / "dest"), c.after);
        const Path trashFiles = trashHome / "Trash/files";
        // A case that trashes nothing may leave no Trash/files folder at all, which counts as an
        // empty list.
        EXPECT_EQ(fs::exists(trashFiles) ? listTree(trashFiles) : std::vector<std::string>{}, c.trashed);
        // Emptying the trash after each case keeps the next case's trashed list from holding
        // earlier items.
        fs::remove_all(trashHome / "Trash");
    }
}

// A damaged zip and a cancelled tar both end in an error and leave the destination exactly as it
// was.
TEST(ArchivePlaceTest, AFailureOrCancelLeavesNothingBehind)
{
    TempTree tree({"dest/", "dest/kept.txt"});
    std::string damaged = rawZip({{"ok.txt", "fine"}, {"data.txt", "0123456789"}});
    // The data is found as plain bytes in the zip, so flipping one bit there keeps the structure
    // readable while the bytes no longer match the entry's checksum; the failure therefore comes
    // mid-extraction.
    damaged[damaged.find("0123456789") + 3] ^= 0x01;
    writeBytes(tree / "damaged.zip", damaged);
    EXPECT_EQ(extractCode(tree / "damaged.zip", tree / "dest"), std::error_code(Error::fileReadCorruptFile));
    EXPECT_EQ(listTree(tree / "dest"), (std::vector<std::string>{"kept.txt"}));

    // 3 << 20 is 3 MiB of random bytes, which gzip cannot shrink, so progress passes 1 MiB well
    // before the archive ends.
    writeStream(tree / "big.tar.gz", {{StreamEntry::file, "first.txt", "first"},
                                      {StreamEntry::file, "big.bin", randomBytes(3 << 20)}});
    std::atomic<bool> cancel = false;
    JobControl progress;
    progress.cancel = &cancel;
    // Sets the flag once more than 1 << 20 bytes are reported done; extraction reads it through
    // progress.cancel and stops with operation_canceled.
    progress.report = [&](std::int64_t done, std::int64_t) {
        if (done > (1 << 20))
            cancel = true;
    };
    EXPECT_EQ(codeOf([&] {
                  Archive::extractArchive(tree / "big.tar.gz", tree / "dest", ConflictResolution::keepBoth,
                                                     &progress);
              }),
              std::errc::operation_canceled);
    // first.txt, already written before the cancel, is gone as well: only kept.txt remains.
    EXPECT_EQ(listTree(tree / "dest"), (std::vector<std::string>{"kept.txt"}));
}

// Round-trips one tree through each filter and through 7z, checking a name held in `japanese`, a
// file large enough to span many blocks, a folder "sub/" implied only by a path, and a symbolic
// link kept as a link.
TEST(ArchivePlaceTest, TarAnd7zArchivesExtractWithFoldersLinksAndData)
{
    struct Case {
        const char* name;
        Filter filter;
        bool sevenZip;
    };
    const Case cases[] = {
        {"Pack.tar", Filter::none, false},  {"Pack.tar.gz", Filter::gzip, false},
        {"Pack.tar.bz2", Filter::bzip2, false}, {"Pack.tar.xz", Filter::xz, false},
        {"Pack.tar.zst", Filter::zstd, false}, {"Pack.7z", Filter::none, true},
    };
    // The same random data goes into every case, so each archive must give back identical bytes.
    const std::string big = randomBytes(300000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree({"dest/"});
        writeStream(tree / c.name,
                    {{StreamEntry::folder, "Pack/"},
                     {StreamEntry::file, "Pack/" + japanese, "nihon"},
                     {StreamEntry::file, "Pack/sub/big.bin", big},
                     {StreamEntry::link, "Pack/link", japanese}},
                    c.filter, c.sevenZip);
        EXPECT_EQ(Archive::extractArchive(tree / c.name, tree / "dest", ConflictResolution::skip),
                  std::optional<Path>(tree / "dest/Pack"));
        EXPECT_EQ(listTree(tree / "dest"), (std::vector<std::string>{"Pack/", "Pack/link", "Pack/sub/",
                                                                      "Pack/sub/big.bin", "Pack/" + japanese}));
        EXPECT_EQ(readFile(tree / ("dest/Pack/" + japanese)), "nihon");
        // EXPECT_TRUE prints only the expression on failure, where EXPECT_EQ would print both
        // 300000-byte strings.
        EXPECT_TRUE(readFile(tree / "dest/Pack/sub/big.bin") == big);
        // The link is read back unresolved: its target is the file beside it, named relatively.
        EXPECT_EQ(fs::read_symlink(tree / "dest/Pack/link"), japanese);
    }
}

// Each hostile entry makes the whole extraction fail as corrupt, with nothing written to the
// destination or to the outside folder; a bad entry late in the archive still leaves no earlier
// file behind, as in "dot-dot" where ok.txt comes first.
TEST(ArchivePlaceTest, HostileOrDamagedTarArchivesWriteNothing)
{
    const std::error_code refused = Error::fileReadCorruptFile;
    struct Case {
        const char* label;
        std::vector<StreamEntry> entries;  // "@OUT@" is replaced by the outside folder
        std::error_code error;
        std::vector<std::string> placed;
    };
    const Case cases[] = {
        {"dot-dot", {{StreamEntry::file, "ok.txt", "ok"}, {StreamEntry::file, "../evil", "x"}}, refused, {}},
        {"absolute", {{StreamEntry::file, "@OUT@/evil", "x"}}, refused, {}},
        {"relative link, then a file through it",
         {{StreamEntry::link, "up", ".."}, {StreamEntry::file, "up/outside/evil", "x"}}, refused, {}},
        {"absolute link, then a file through it",
         {{StreamEntry::link, "link", "@OUT@"}, {StreamEntry::file, "link/evil", "x"}}, refused, {}},
        {"hard link to an absolute name", {{StreamEntry::hardlink, "h", "@OUT@/secret"}}, refused, {}},
        {"hard link to what the archive did not hold", {{StreamEntry::hardlink, "h", "missing.txt"}}, refused, {}},
        {"hard link through a link",
         {{StreamEntry::link, "link", "@OUT@"}, {StreamEntry::hardlink, "h", "link/secret"}}, refused, {}},
        {"device", {{StreamEntry::file, "ok.txt", "ok"}, {StreamEntry::device, "null"}}, refused, {}},
        {"pipe", {{StreamEntry::pipe, "fifo"}, {StreamEntry::file, "ok.txt", "ok"}}, refused, {}},
        {"file, then a hard link to it",
         {{StreamEntry::file, "a.txt", "alpha"}, {StreamEntry::hardlink, "h", "a.txt"}}, {},
         {"evil/", "evil/a.txt", "evil/h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree({"dest/", "outside/secret"});
        writeStream(tree / "evil.tar.gz", pointingOutside(c.entries, tree / "outside"));
        EXPECT_EQ(extractCode(tree / "evil.tar.gz", tree / "dest"), c.error);
        // The outside folder keeps exactly its one file: no entry wrote there or replaced secret.
        EXPECT_EQ(listTree(tree / "outside"), (std::vector<std::string>{"secret"}));
        EXPECT_EQ(listTree(tree / "dest"), c.placed);
    }

    // Damaged data: cut short, or a flipped byte under a checksum.
    TempTree tree({"dest/"});
    const std::vector<StreamEntry> entries = {{StreamEntry::file, "a.bin", randomBytes(20000)},
                                              {StreamEntry::file, "b.bin", randomBytes(20000)}};
    // Two entries of 20000 random bytes each, so the damage lands inside data that cannot be
    // compressed away.
    for (const auto& [name, filter] : {std::pair{"cut.tar.gz", Filter::gzip}, std::pair{"flip.tar.xz", Filter::xz},
                                       std::pair{"flip.tar.bz2", Filter::bzip2}}) {
        SCOPED_TRACE(name);
        writeStream(tree / name, entries, filter);
        std::string bytes = readFile(tree / name);
        // The gzip archive is cut at half its length so its stream ends early; the xz and bzip2
        // ones get one bit flipped in the middle, under their block checksums.
        if (filter == Filter::gzip)
            bytes.resize(bytes.size() / 2);
        else
            bytes[bytes.size() / 2] ^= 0x10;
        writeBytes(tree / name, bytes);
        EXPECT_EQ(extractCode(tree / name, tree / "dest"), refused);
        // The same dest folder is reused, so it must be empty again after every case.
        EXPECT_TRUE(fs::is_empty(tree / "dest"));
    }
}

}  // namespace corvane

namespace corvane {

// libarchive replaces whatever stands where a folder is needed: a file of the
// archive, or one already in the destination, would be deleted to make room
// for a folder, and the extraction would still report success.
TEST(ArchivePlaceTest, AnEntryBelowAFileFailsAsCorruptAndTheFileKeepsItsBytes)
{
    // dosZip marks entries as made on DOS (host 0), where a backslash separates folders, so
    // "l\evil" is an entry below "l"; zip uses host 3.
    enum class Format { zip, dosZip, tar };
    struct Case {
        const char* label;
        Format format;
        std::vector<std::pair<std::string, std::string>> entries;  // name, contents
        bool fileOnDisk;  // "l" is in the destination before the extraction
    };
    const Case cases[] = {
        {"zip: the file, then an entry below it", Format::zip, {{"l", "precious"}, {"l/evil", "x"}}, false},
        {"zip made on DOS: the file, then an entry below it", Format::dosZip, {{"l", "precious"}, {"l\\evil", "x"}},
         false},
        {"tar: the file, then an entry below it", Format::tar, {{"l", "precious"}, {"l/evil", "x"}}, false},
        {"zip: an entry below a file on disk", Format::zip, {{"l/evil", "x"}}, true},
        {"zip: an entry two levels below a file on disk", Format::zip, {{"l/sub/evil", "x"}}, true},
        {"tar: an entry below a file on disk", Format::tar, {{"l/evil", "x"}}, true},
    };
    const std::error_code corrupt = Error::fileReadCorruptFile;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree({"dest/"});
        // The tar cases are written as gzip-compressed tar through writeStream, the two zip
        // formats as raw bytes.
        const Path archive = tree / (c.format == Format::tar ? "evil.tar.gz" : "evil.zip");
        if (c.format == Format::tar) {
            std::vector<StreamEntry> entries;
            for (const auto& [name, contents] : c.entries)
                entries.push_back({StreamEntry::file, name, contents});
            writeStream(archive, entries);
        } else {
            std::vector<RawEntry> entries;
            for (const auto& [name, contents] : c.entries)
                entries.push_back(
                    {.name = name, .data = contents, .host = std::uint8_t(c.format == Format::dosZip ? 0 : 3)});
            writeBytes(archive, rawZip(entries));
        }
        // The file on disk is made after the archive, so it already stands in the destination when
        // extraction starts.
        if (c.fileOnDisk)
            tree.file("dest/l", "precious");

        // Straight into the destination: whatever was written stays, the file
        // with its bytes.
        EXPECT_EQ(codeOf([&] {
                      if (c.format == Format::tar)
                          Archive::extractStream(archive, tree / "dest");
                      else
                          Archive::unzip(archive, tree / "dest");
                  }),
                  corrupt);
        EXPECT_EQ(listTree(tree / "dest"), (std::vector<std::string>{"l"}));
        EXPECT_EQ(readFile(tree / "dest/l"), "precious");

        // Through the hidden folder, where the archive alone decides: nothing is placed.
        if (!c.fileOnDisk) {
            fs::remove_all(tree / "dest");
            fs::create_directory(tree / "dest");
            EXPECT_EQ(extractCode(archive, tree / "dest"), corrupt);
            EXPECT_TRUE(fs::is_empty(tree / "dest"));
        }
    }
}

}  // namespace corvane

namespace corvane {

// What the name question shows of the archive's side: the entry's type, size
// and date, and the archive's date for a folder with no entry of its own.
TEST(ArchivePlaceTest, TheArchivedItemIsDescribedByItsEntry)
{
    using Item = Archive::ArchivedItem;
    // stored matches the mtime writeStream gives every entry; archived is set on the two zip files
    // themselves.
    const auto stored = std::chrono::system_clock::time_point(std::chrono::seconds(1'000'000'000));
    const auto archived = std::chrono::system_clock::time_point(std::chrono::seconds(1'500'000'000));
    TempTree tree;
    writeStream(tree / "file.tar.gz", {{StreamEntry::file, "notes.txt", "twelve bytes"}});
    // The folder entry is written as "./Docs/" and must still answer for the name "Docs".
    writeStream(tree / "folder.tar.gz", {{StreamEntry::folder, "./Docs/"}, {StreamEntry::file, "Docs/x", "x"}});
    // Docs has no entry of its own in this zip, so its date comes from the archive file's
    // modification time.
    writeBytes(tree / "implied.zip", rawZip({{"Docs/x", "x"}, {"Docs/y", "yy"}}));
    // Backslash names in a DOS zip imply the folder Docs in the same way.
    writeBytes(tree / "dos.zip", rawZip({{.name = "Docs\\x.txt", .data = "abc", .host = 0},
                                         {.name = "top.txt", .data = "abcd", .host = 0}}));
    for (const char* name : {"implied.zip", "dos.zip"})
        tree.setModified(name, archived);
    struct Case {
        const char* archive;
        std::string name;
        Item expected;
    };
    const Case cases[] = {
        {"file.tar.gz", "notes.txt", {false, 12, stored}},
        {"folder.tar.gz", "Docs", {true, 0, stored}},
        {"implied.zip", "Docs", {true, 0, archived}},
        {"dos.zip", "Docs", {true, 0, archived}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        EXPECT_EQ(Archive::archivedItem(tree / c.archive, c.name), c.expected);
    }
    // A zip entry's size comes from the central directory.
    const Item top = Archive::archivedItem(tree / "dos.zip", "top.txt");
    EXPECT_FALSE(top.isDirectory);
    // "abcd" is 4 bytes.
    EXPECT_EQ(top.size, 4);
}

}  // namespace corvane
