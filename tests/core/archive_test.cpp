/*
 * Tests compressing with FileSystemService and extracting with it, repeating the archive helpers
 * privately in an anonymous namespace. Archives come from three sources: writeZip through
 * libarchive, the external zip tool, or FileSystemService itself. The results are checked three
 * ways: storedNames parses the central directory, listTree lists the extracted tree, and zipinfo
 * or unzip cross-check when they are installed. Tests that need an external tool skip only after
 * their own checks have run. Every test works in its own TempTree, so no state is shared between
 * tests.
 */
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "core/errors.h"
#include "core/file_system_service.h"
#include "support/temp_tree.h"

namespace corvane {

using test::readFile;
using test::TempTree;
namespace fs = std::filesystem;

namespace {

// ---- Helpers: hand-made archives and a look at what an archive holds ----

struct ZipEntry {
    // Selects the libarchive file type that writeZip gives the entry.
    enum Kind { file, folder, link };
    ZipEntry(Kind k, std::string n, std::string c = {}, bool flag = false)
        : kind(k), name(std::move(n)), contents(std::move(c)), utf8Flag(flag)
    {
    }
    Kind kind;
    std::string name;      // stored as these bytes
    std::string contents;  // the link target for a link
    bool utf8Flag;         // ask for the UTF-8 flag on a non-ASCII name
};

// Writes entries exactly as given (libarchive stores names unchanged and sets
// the UTF-8 flag on non-ASCII names under a UTF-8 locale).
void writeZip(const Path& path, const std::vector<ZipEntry>& entries)
{
    // uselocale changes only this thread's locale, so switching it per entry decides each name's
    // UTF-8 flag without affecting other threads.
    locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(c);
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // ASSERT_EQ is usable here only because the function returns void.
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const ZipEntry& e : entries) {
        uselocale(e.utf8Flag ? utf8 : c);
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, e.kind == ZipEntry::folder ? 0755 : 0644);
        if (e.kind == ZipEntry::folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
        } else if (e.kind == ZipEntry::link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_copy_symlink(entry, e.contents.c_str());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            // A regular file's size must be set before its header is written, so that the data
            // that follows matches it.
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.contents.size()));
        }
        // A warning still writes the header; only lower codes fail the test.
        EXPECT_GE(archive_write_header(a, entry), ARCHIVE_WARN) << e.name;
        // Folders and links carry no data body.
        if (e.kind == ZipEntry::file)
            archive_write_data(a, e.contents.data(), e.contents.size());
        archive_entry_free(entry);
    }
    uselocale(c);
    archive_write_close(a);
    archive_write_free(a);
    // The caller's locale comes back before the two locales are freed, so a locale still in use is
    // never freed.
    uselocale(previous);
    freelocale(utf8);
    freelocale(c);
}

// One central directory name, holding its raw bytes and whether general-purpose bit 11 (0x800) was
// set.
struct StoredName {
    std::string bytes;
    bool utf8Flag;
    bool operator==(const StoredName&) const = default;
};

// Reads 1 to 4 little-endian bytes, starting from the highest one. For example, bytes 0x34 0x12 at
// `at` give 0x1234. s.at throws std::out_of_range past the end.
std::uint32_t le(const std::string& s, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s.at(at + static_cast<std::size_t>(i)));
    return v;
}

// The names of the central directory as stored, with their UTF-8 flag.
std::vector<StoredName> storedNames(const Path& zip)
{
    const std::string data = readFile(zip);
    // rfind takes the last end-record signature. The offsets read next are taken as absolute,
    // which holds only with no stub and no zip64 records.
    const std::size_t eocd = data.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos)
        return {};
    // The end record holds the entry count at +10 and the directory offset at +16. Each central
    // record holds flags at +8, the name length at +28, the extra and comment lengths at +30 and
    // +32, and the name itself at +46.
    std::size_t at = le(data, eocd + 16, 4);
    std::vector<StoredName> names;
    for (std::uint32_t i = 0, n = le(data, eocd + 10, 2); i < n; ++i) {
        const std::uint32_t nameLength = le(data, at + 28, 2);
        names.push_back({data.substr(at + 46, nameLength), (le(data, at + 8, 2) & 0x800) != 0});
        at += 46 + nameLength + le(data, at + 30, 2) + le(data, at + 32, 2);
    }
    return names;
}

// Every path below `root`, relative, sorted; links are not followed.
std::vector<std::string> listTree(const Path& root)
{
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        out.push_back(it->path().lexically_relative(root).native() + (it->is_directory() && !it->is_symlink() ? "/" : ""));
    // Sorted because directory iteration order is unspecified.
    std::sort(out.begin(), out.end());
    return out;
}

bool haveTool(const char* name)
{
    // Runs through the shell; exit status 0 means the tool was found.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string shellQuoted(const Path& p)
{
    // Wraps the path in single quotes and writes each quote inside as '\'' (close, escaped quote,
    // reopen), so it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : p.native())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string run(const std::string& command)
{
    std::string out;
    // Captures stdout only, so callers add 2>&1 to collect errors. The exit status is discarded,
    // and a failed popen gives an empty string.
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (pipe)
        ::pclose(pipe);
    return out;
}

// Returns the code of a thrown fs::filesystem_error and an empty code on success; any other
// exception propagates.
std::error_code codeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const fs::filesystem_error& e) {
        return e.code();
    }
    return {};
}

std::string randomBytes(std::size_t n)
{
    // A fixed seed gives the same bytes for the same n on every run; each byte is the low 8 bits
    // of one output.
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

const std::string cafe = "caf\xc3\xa9.txt";               // "café.txt"
const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac.txt";  // "日本.txt"

}  // namespace

// ---- Compressing ----

TEST(ArchiveTest, CompressOfNothingCreatesNothing)
{
    TempTree tree;
    // An empty item list writes no archive at all.
    FileSystemService().compress({}, tree / "empty.zip");
    EXPECT_TRUE(fs::is_empty(tree.root()));
}

TEST(ArchiveTest, EntriesAreNamedRelativeToTheItemsFolder)
{
    TempTree tree;
    tree.file("src/a.txt", "alpha");
    tree.file("src/b.txt", "beta");
    const Path zip = tree / "out/pair.zip";
    tree.folder("out");
    FileSystemService().compress({tree / "src/a.txt", tree / "src/b.txt"}, zip);
    // Names drop the "src/" folder, and ASCII names are stored unflagged.
    EXPECT_EQ(storedNames(zip), (std::vector<StoredName>{{"a.txt", false}, {"b.txt", false}}));
    if (!haveTool("zipinfo"))
        GTEST_SKIP() << "zipinfo is not installed";
    // zipinfo -1 prints one stored name per line.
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
    FileSystemService().compress({tree / "src/Docs", tree / ("src/" + cafe), tree / ("src/" + test::invalidUtf8Name())},
                                 zip);

    // Valid UTF-8 names carry the flag; other bytes are stored unflagged, as they are.
    const auto names = storedNames(zip);
    // Eight names: Docs/, deep/, the Japanese file, empty/, link, notes.txt, café and the invalid
    // name. The pipe is absent.
    ASSERT_EQ(names.size(), 8u);
    // The folder comes before its contents.
    EXPECT_EQ(names[0], (StoredName{"Docs/", false}));
    EXPECT_NE(std::find(names.begin(), names.end(), StoredName{"Docs/deep/" + japanese, true}), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), StoredName{cafe, true}), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), StoredName{test::invalidUtf8Name(), false}), names.end());

    FileSystemService().unzip(zip, tree / "back");
    const std::vector<std::string> expected = {
        "Docs/", "Docs/deep/", "Docs/deep/" + japanese, "Docs/empty/", "Docs/link", "Docs/notes.txt", cafe,
        // Unflagged bytes that are not UTF-8 are read as CP437: 0xE9 is Θ.
        "caf\xce\x98.txt"};
    EXPECT_EQ(listTree(tree / "back"), expected);
    EXPECT_EQ(fs::read_symlink(tree / "back/Docs/link"), "notes.txt");
    EXPECT_EQ(readFile(tree / ("back/Docs/deep/" + japanese)), "nihon");

    // Skipping comes after the checks above, so they still count.
    if (!haveTool("unzip"))
        GTEST_SKIP() << "unzip is not installed";
    // unzip turns UTF-8 names into escapes under a non-UTF-8 locale.
    run("LC_ALL=C.UTF-8 unzip -q " + shellQuoted(zip) + " -d " + shellQuoted(tree / "byUnzip") + " 2>&1");
    EXPECT_EQ(readFile(tree / ("byUnzip/Docs/deep/" + japanese)), "nihon");
    EXPECT_EQ(readFile(tree / ("byUnzip/" + cafe)), "cafe");
    EXPECT_EQ(fs::read_symlink(tree / "byUnzip/Docs/link"), "notes.txt");
}

TEST(ArchiveTest, CompressNeverReplacesAndLeavesNothingBehindOnFailure)
{
    TempTree tree;
    tree.file("a.txt", "a");
    tree.file("taken.zip", "precious");
    // An existing archive name is refused with file_exists, and its contents stay as they were.
    EXPECT_EQ(codeOf([&] { FileSystemService().compress({tree / "a.txt"}, tree / "taken.zip"); }),
              std::errc::file_exists);
    EXPECT_EQ(readFile(tree / "taken.zip"), "precious");

    // A missing item fails the whole compress, and no out.zip or temporary file is left, as the
    // listing shows.
    EXPECT_EQ(codeOf([&] { FileSystemService().compress({tree / "a.txt", tree / "missing"}, tree / "out.zip"); }),
              std::error_code(Error::fileWriteUnknown));
    EXPECT_EQ(listTree(tree.root()), (std::vector<std::string>{"a.txt", "taken.zip"}));
}

TEST(ArchiveTest, CompressReportsProgressAndCanBeCancelled)
{
    TempTree tree;
    // 3 << 20 is 3145728 bytes, so the expected total with small.txt is 3145729.
    tree.file("big.bin", randomBytes(3 << 20));
    tree.file("small.txt", "x");
    std::vector<std::int64_t> done;
    std::int64_t total = 0;
    FileSystemService::Progress progress;
    progress.report = [&](std::int64_t d, std::int64_t t) {
        done.push_back(d);
        total = t;
    };
    FileSystemService().compress({tree / "big.bin", tree / "small.txt"}, tree / "ok.zip", &progress);
    EXPECT_EQ(total, (3 << 20) + 1);
    // Needs at least three reports, which shows progress is reported partway through big.bin and
    // not only per item.
    ASSERT_GE(done.size(), 3u);  // between chunks of the large file
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), total);

    std::atomic<bool> cancel = false;
    progress.cancel = &cancel;
    // The first report sets cancel, so compress stops at its next check.
    progress.report = [&](std::int64_t, std::int64_t) { cancel = true; };
    EXPECT_EQ(codeOf([&] { FileSystemService().compress({tree / "big.bin"}, tree / "cancelled.zip", &progress); }),
              std::errc::operation_canceled);
    // Neither the archive nor its temporary file remains.
    EXPECT_EQ(listTree(tree.root()), (std::vector<std::string>{"big.bin", "ok.zip", "small.txt"}));
}

TEST(ArchiveTest, ArchiveDestinationNaming)
{
    TempTree tree({"photo.jpg", "Docs/", ".profile", "archive.tar.gz"});
    const FileSystemService fs;
    struct Case {
        std::vector<Path> items;
        std::string expected;
    };
    // One item is named after itself: the last extension is dropped (archive.tar.gz gives
    // archive.tar), while .profile keeps its whole name. Several items give Archive.zip.
    const Case cases[] = {
        {{tree / "photo.jpg"}, "photo.zip"},
        {{tree / "Docs"}, "Docs.zip"},
        {{tree / ".profile"}, ".profile.zip"},
        {{tree / "archive.tar.gz"}, "archive.tar.zip"},
        {{tree / "photo.jpg", tree / "Docs", tree / ".profile"}, "Archive.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(fs.archiveDestination(c.items, tree.root()), tree / c.expected);
    }
    const std::vector<Path> three = {tree / "photo.jpg", tree / "Docs", tree / ".profile"};
    fs.compress(three, fs.archiveDestination(three, tree.root()));
    // A taken name gets " copy", and the next one gets " copy 2".
    EXPECT_EQ(fs.archiveDestination(three, tree.root()), tree / "Archive copy.zip");
    fs.compress(three, fs.archiveDestination(three, tree.root()));
    EXPECT_EQ(fs.archiveDestination(three, tree.root()), tree / "Archive copy 2.zip");
}

// ---- Extracting ----

TEST(ArchiveTest, ExtractOfWhatIsNotAZipFailsAsCorrupt)
{
    TempTree tree;
    tree.file("fake.zip", "this is plain text, not an archive");
    const std::error_code corrupt = Error::fileReadCorruptFile;
    EXPECT_EQ(codeOf([&] { FileSystemService().unzip(tree / "fake.zip", tree / "out"); }), corrupt);
    // A missing archive is also reported as corrupt, not as not found.
    EXPECT_EQ(codeOf([&] { FileSystemService().unzip(tree / "missing.zip", tree / "out"); }), corrupt);
}

TEST(ArchiveTest, ArchivesMadeByZipExtractWithNamesIntact)
{
    if (!haveTool("zip"))
        GTEST_SKIP() << "zip is not installed";
    TempTree tree;
    tree.file("src/Fotos/" + japanese, "nihon");
    tree.file("src/" + cafe, "cafe");
    // Running from src keeps the stored names relative to it.
    run("cd " + shellQuoted(tree / "src") + " && zip -r -q ../made.zip Fotos " + shellQuoted(cafe));
    // Stored unflagged, as UTF-8, by zip on Linux.
    EXPECT_FALSE(storedNames(tree / "made.zip").at(0).utf8Flag);
    FileSystemService().unzip(tree / "made.zip", tree / "out");
    EXPECT_EQ(listTree(tree / "out"), (std::vector<std::string>{"Fotos/", "Fotos/" + japanese, cafe}));
    EXPECT_EQ(readFile(tree / ("out/Fotos/" + japanese)), "nihon");
}

TEST(ArchiveTest, ExtractNeverReplacesAnExistingItem)
{
    TempTree tree;
    writeZip(tree / "a.zip", {{ZipEntry::folder, "Docs/"}, {ZipEntry::file, "Docs/new.txt", "new"},
                              {ZipEntry::file, "Docs/old.txt", "from archive"}});
    // Pre-existing file that the archive's Docs/old.txt collides with.
    tree.file("out/Docs/old.txt", "precious");
    try {
        FileSystemService().unzip(tree / "a.zip", tree / "out");
        FAIL() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::file_exists);
        // path1 is compared with the canonical form of the taken path.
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
    // refused is the error expected for entries rejected as unsafe.
    const std::error_code refused = Error::fileReadCorruptFile;
    const std::error_code none;
    const std::error_code taken = std::make_error_code(std::errc::file_exists);
    // 300 bytes is longer than the 255-byte name limit common on Linux file systems.
    const std::string longName(300, 'n');
    const Case cases[] = {
        {"dot-dot", {{ZipEntry::file, "ok.txt", "ok"}, {ZipEntry::file, "../evil", "x"}}, refused, {"ok.txt"}},
        {"nested dot-dot", {{ZipEntry::file, "a/../../evil", "x"}}, refused, {}},
        // libarchive reads backslashes as separators.
        {"backslashes", {{ZipEntry::file, "..\\evil", "x"}}, refused, {}},
        {"absolute", {{ZipEntry::file, "@OUT@/evil", "x"}}, refused, {}},
        {"absolute link target, then a file through it",
         {{ZipEntry::link, "link", "@OUT@"}, {ZipEntry::file, "link/evil", "x"}}, refused, {"link"}},
        {"relative link, then a file through it",
         {{ZipEntry::link, "up", ".."}, {ZipEntry::file, "up/outside/evil", "x"}}, refused, {"up"}},
        {"link, then a file of the same name",
         {{ZipEntry::link, "evil", "@OUT@/evil"}, {ZipEntry::file, "evil", "x"}}, taken, {"evil"}},
        {"name too long", {{ZipEntry::file, longName, "x"}}, refused, {}},
        {"unflagged non-UTF-8 name", {{ZipEntry::file, "caf\xe9", "x"}}, none, {"caf\xce\x98"}},
        {"flagged non-UTF-8 name", {{ZipEntry::file, "caf\xe9", "x", true}}, refused, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh tree per case keeps one case's leftovers out of the next.
        TempTree tree({"dest/", "outside/"});
        std::vector<ZipEntry> entries = c.entries;
        // Does the same "@OUT@" replacement as pointingOutside.
        for (ZipEntry& e : entries) {
            for (std::string* s : {&e.name, &e.contents}) {
                if (const auto at = s->find("@OUT@"); at != std::string::npos)
                    s->replace(at, 5, (tree / "outside").native());
            }
        }
        writeZip(tree / "evil.zip", entries);
        const std::error_code code = codeOf([&] { FileSystemService().unzip(tree / "evil.zip", tree / "dest"); });
        EXPECT_EQ(code, c.error);
        // The outside folder stays empty whatever the error.
        EXPECT_TRUE(fs::is_empty(tree / "outside"));
        std::vector<std::string> top;
        // Listing the root catches writes beside dest, where "../evil" would land.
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
    // Random data compresses poorly, so the archive is about as large as big.bin.
    const std::string big = randomBytes(4 << 20);
    writeZip(tree / "big.zip", {{ZipEntry::file, "first.txt", "first"}, {ZipEntry::file, "big.bin", big}});
    std::int64_t lastDone = -1, lastTotal = 0;
    FileSystemService::Progress progress;
    progress.report = [&](std::int64_t d, std::int64_t t) {
        EXPECT_GE(d, lastDone);
        lastDone = d;
        lastTotal = t;
    };
    FileSystemService().unzip(tree / "big.zip", tree / "whole", &progress);
    EXPECT_EQ(readFile(tree / "whole/big.bin"), big);
    // The total is the archive's own size in bytes, so done counts archive bytes read.
    EXPECT_EQ(lastTotal, static_cast<std::int64_t>(fs::file_size(tree / "big.zip")));
    EXPECT_GT(lastDone, 0);

    std::atomic<bool> cancel = false;
    progress.cancel = &cancel;
    progress.report = [&](std::int64_t d, std::int64_t) {
        // Cancels once more than 1 MiB has been read, which falls inside big.bin.
        if (d > (1 << 20))
            cancel = true;
    };
    EXPECT_EQ(codeOf([&] { FileSystemService().unzip(tree / "big.zip", tree / "part", &progress); }),
              std::errc::operation_canceled);
    // first.txt was already complete; no partial big.bin is left.
    EXPECT_EQ(listTree(tree / "part"), (std::vector<std::string>{"first.txt"}));
}

}  // namespace corvane
