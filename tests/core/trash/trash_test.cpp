/*
 * Tests of moving items to a trash folder and back: to the home trash or to a mount's own trash,
 * percent-encoded entry paths, unique names on clashes, the trust rules for mount trash folders,
 * refusing folders that are protected or hold the trash, and restoring across file systems. Every
 * TEST_F uses TrashTest, whose HomeTrashTest base supplies m_data and home(), the home trash the
 * moved items land in. The helpers above the tests read entries, run shell commands and turn a
 * thrown filesystem_error into its error code. Cases needing root or a second writable file system
 * at /dev/shm skip themselves when those are absent. Any /dev/shm trash a test creates is removed
 * afterwards only if it did not exist before.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <climits>
#include <cstdio>
#include <fstream>
#include <ctime>
#include <regex>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/trash/trash.h"
#include "core/trash/trash_contents.h"
#include "support/home_trash.h"
#include "support/other_file_system.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::invalidUtf8Name;
using test::readFile;
using test::TempTree;
namespace fs = std::filesystem;

namespace {

// A trashed item lives at <trash>/files/<name>, so two parent_path steps give <trash>. For
// example, /t/files/a.txt reads /t/info/a.txt.trashinfo.
std::string infoOf(const Path& trashed)
{
    return readFile(trashed.parent_path().parent_path() / "info" / (trashed.filename().native() + ".trashinfo"));
}

bool commandExists(const char* name)
{
    // `command -v` exits 0 only when the shell finds the name; its output goes to /dev/null. The
    // name is pasted in unquoted, so only fixed names are passed.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string outputOf(const std::string& command)
{
    // Collects only the command's stdout, reading until fread returns 0. stderr is left out unless
    // the command redirects it, and a failed popen yields an empty string.
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

std::string shellQuoted(const std::string& text)
{
    // Wraps the text in single quotes and turns each ' into '\'' (close, escaped quote, reopen).
    // For example, it's becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::error_code trashError(const Path& item)
{
    // Returns the code of the filesystem_error that moveToTrash throws, or an empty code on
    // success. Any other exception propagates to the test.
    try {
        Trash::moveToTrash(item);
    } catch (const fs::filesystem_error& error) {
        return error.code();
    }
    return {};
}

// Entries of a trash's info/ folder: none may appear for a refused item.
std::size_t entryCount(const Path& trash)
{
    // A missing info/ folder sets the error, and the loop then counts 0. Iteration also stops at
    // the first error rather than throwing.
    std::error_code ignored;
    std::size_t count = 0;
    for (auto it = fs::directory_iterator(trash / "info", ignored); !ignored && it != fs::directory_iterator();
         it.increment(ignored))
        ++count;
    return count;
}

}  // namespace

// Shares HomeTrashTest's setup, so each test starts with the home trash it provides.
class TrashTest : public test::HomeTrashTest {};

// Trashing into a home trash that does not exist yet must create it private (0700), move the item,
// and write an entry whose Path= and DeletionDate can be read back.
TEST_F(TrashTest, TrashingCreatesTheHomeTrashAndWritesAnEntry)
{
    TempTree tree;
    const Path item = tree.file("we ird%name.txt", "x");
    ASSERT_FALSE(fs::exists(m_data / "share"));

    const Path trashed = Trash::moveToTrash(item);

    EXPECT_EQ(trashed, home() / "files/we ird%name.txt");
    EXPECT_FALSE(fs::exists(item));
    EXPECT_EQ(readFile(trashed), "x");
    EXPECT_EQ(fs::status(home()).permissions(), fs::perms::owner_all);

    const std::string info = infoOf(trashed);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(info, match,
                                 std::regex("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n")))
        << info;
    EXPECT_EQ(match[1].str(), Trash::encodePath(item.native()));
    // strptime fills the fields; tm_isdst = -1 lets mktime work out daylight saving itself. mktime
    // reads the fields as local time, so a UTC stamp would miss the 60-second window in any zone
    // away from UTC.
    std::tm local{};
    ASSERT_NE(::strptime(match[2].str().c_str(), "%Y-%m-%dT%H:%M:%S", &local), nullptr);
    local.tm_isdst = -1;
    EXPECT_LE(std::abs(std::difftime(std::time(nullptr), std::mktime(&local))), 60.0);  // local time, not UTC
    EXPECT_EQ(Trash::originalLocation(trashed), item);
}

TEST_F(TrashTest, PathsArePercentEncodedBytes)
{
    struct Case {
        std::string bytes;
        std::string encoded;
    };
    // Unreserved characters and '/' stay as they are. Space becomes %20 and % becomes %25. Each
    // byte at or above 0x80 becomes one uppercase %XX, even when it is not valid UTF-8 (the lone
    // \xe9). A newline and the URI characters # ? & = are escaped too.
    const std::vector<Case> cases = {
        {"/home/u/plain-name_1.~txt", "/home/u/plain-name_1.~txt"},
        {"/a b/100%", "/a%20b/100%25"},
        {"/caf\xe9", "/caf%E9"},
        {"/\xe6\x97\xa5\xe6\x9c\xac", "/%E6%97%A5%E6%9C%AC"},
        {"/new\nline#?&=", "/new%0Aline%23%3F%26%3D"},
    };
    // Each case must survive the round trip: encode gives the text, and decode gives the bytes
    // back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(Trash::encodePath(c.bytes), c.encoded);
        EXPECT_EQ(Trash::decodePath(c.encoded), c.bytes);
    }
    // Malformed escapes and an escaped NUL are refused, not kept as text.
    for (const char* bad : {"/a%2", "/a%zz%e9", "/tmp/%ZZ%", "/a%00b", "/a%", "/a%0"})
        EXPECT_EQ(Trash::decodePath(bad), std::nullopt) << bad;
}

// Clashes are settled by a counter. For a.txt the counter goes before the extension (a.2.txt,
// a.3.txt). A leading-dot name has no extension, so .env gets .env.2.
TEST_F(TrashTest, ClashingNamesGetUniqueNames)
{
    TempTree tree;
    std::vector<Path> trashed;
    for (const char* folder : {"one", "two", "three"})
        trashed.push_back(Trash::moveToTrash(tree.file(std::string(folder) + "/a.txt", folder)));
    trashed.push_back(Trash::moveToTrash(tree.file(".env")));
    trashed.push_back(Trash::moveToTrash(tree.file("sub/.env")));
    // An item left in files/ without its entry still holds its name.
    tree.file("orphan/x", "");
    // The copy puts x in files/ with no entry beside it. That still blocks the name, so the next x
    // becomes x.2.
    fs::create_directories(home() / "files");
    fs::copy_file(tree / "orphan/x", home() / "files/x");
    trashed.push_back(Trash::moveToTrash(tree / "orphan/x"));

    std::vector<std::string> names;
    for (const Path& path : trashed)
        names.push_back(path.filename().native());
    // The order follows the pushes above: three a.txt, two .env, then x.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "a.2.txt", "a.3.txt", ".env", ".env.2", "x.2"}));
    EXPECT_EQ(readFile(trashed[2]), "three");
    EXPECT_EQ(Trash::originalLocation(trashed[1]), tree / "two/a.txt");
    EXPECT_EQ(Trash::originalLocation(trashed[4]), tree / "sub/.env");
}

TEST_F(TrashTest, LongNamesAreShortenedToFitTheEntryName)
{
    TempTree tree;
    // 251 bytes; "日" straddles the cut at 245 - ".extension".
    const std::string name = std::string(234, 'n') + "\xe6\x97\xa5" + "tail.extension";
    // The stem may keep 245 - 10 = 235 bytes, and that cut lands inside the 3-byte character that
    // follows the 234 n's. The cut backs off to 234 bytes, so no partial UTF-8 is written and
    // "tail" goes with it. The name is then 244 bytes, and its entry name with ".trashinfo" is
    // 254.
    const Path item = tree.file(name, "long");
    const Path trashed = Trash::moveToTrash(item);
    EXPECT_EQ(trashed.filename().native(), std::string(234, 'n') + ".extension");
    EXPECT_EQ(readFile(trashed), "long");
    EXPECT_EQ(Trash::originalLocation(trashed), item);
}

// A restore moves the item back and removes its entry.
TEST_F(TrashTest, RestorePutsTheItemBackAndRemovesItsEntry)
{
    TempTree tree;
    const Path item = tree.file("folder/doc.txt", "d");
    const Path trashed = Trash::moveToTrash(item);
    const Path info = home() / "info/doc.txt.trashinfo";
    ASSERT_TRUE(fs::exists(info));

    // A taken original name is never replaced; the item stays in the trash.
    tree.file("folder/doc.txt", "newer");
    // The restore throws because the destination exists; the newer file, the trashed item and its
    // entry all stay.
    EXPECT_THROW(Trash::restore(trashed, item), fs::filesystem_error);
    EXPECT_EQ(readFile(item), "newer");
    EXPECT_TRUE(fs::exists(trashed));
    EXPECT_TRUE(fs::exists(info));

    fs::remove_all(tree / "folder");  // missing parents are made again
    // The whole folder was removed above, so this restore must create folder/ again before moving
    // doc.txt in.
    Trash::restore(trashed, item);
    EXPECT_EQ(readFile(item), "d");
    EXPECT_FALSE(fs::exists(trashed));
    EXPECT_FALSE(fs::exists(info));
}

// A shared .Trash is used (as .Trash/<uid>) only when it is a real folder with the sticky bit.
// Otherwise .Trash-<uid> is made. Either way the chosen folder gets files/ and info/ and is
// private.
TEST_F(TrashTest, TopDirectoryTrashPrefersAValidSharedTrash)
{
    const std::string uid = std::to_string(::getuid());
    struct Case {
        const char* label;
        std::function<void(const TempTree&)> prepare;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no shared trash", [](const TempTree&) {}, ".Trash-" + uid},
        {"sticky shared trash",
         [](const TempTree& top) {
             fs::create_directory(top / ".Trash");
             ::chmod((top / ".Trash").c_str(), 01777);
         },
         ".Trash/" + uid},
        {"shared trash without sticky bit",
         [](const TempTree& top) {
             fs::create_directory(top / ".Trash");
             ::chmod((top / ".Trash").c_str(), 0777);
         },
         ".Trash-" + uid},
        {"shared trash is a link",
         [](const TempTree& top) {
             fs::create_directory(top / "elsewhere");
             ::chmod((top / "elsewhere").c_str(), 01777);
             fs::create_directory_symlink(top / "elsewhere", top / ".Trash");
         },
         ".Trash-" + uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree top;
        c.prepare(top);
        const Path trash = Trash::topDirectoryTrash(top.root());
        EXPECT_EQ(trash, top / c.expected);
        EXPECT_TRUE(fs::is_directory(trash / "files"));
        EXPECT_TRUE(fs::is_directory(trash / "info"));
        EXPECT_EQ(fs::status(trash).permissions(), fs::perms::owner_all);
    }
}

// Path= here is relative and the lines end in CRLF. Both are accepted, and the path resolves under
// the folder holding the trash, with %E9 decoding to the single byte.
TEST_F(TrashTest, RelativeEntriesOfAMountTrashResolveAgainstTheMount)
{
    TempTree top;
    const Path trash = Trash::topDirectoryTrash(top.root());
    std::FILE* f = std::fopen((trash / "info/x.trashinfo").c_str(), "w");
    std::fputs("[Trash Info]\r\nPath=docs/caf%E9\r\nDeletionDate=2024-01-02T03:04:05\r\n", f);
    std::fclose(f);
    EXPECT_EQ(Trash::originalLocation(trash / "files/x"), top / "docs" / invalidUtf8Name(""));
    // An item with no entry has no known original location.
    EXPECT_EQ(Trash::originalLocation(trash / "files/missing"), std::nullopt);
}

namespace {

// The uid the root-only cases hand folders to and switch to.
constexpr uid_t otherUid = 65534;

// Writes an entry of the trash folder `trash` for the item NAME.
void writeEntry(const Path& trash, const std::string& name, const std::string& pathValue)
{
    // Creates the trash's folders if they are missing and writes Path= exactly as given. Writing
    // the same name again replaces the entry, which the case loops below rely on.
    fs::create_directories(trash / "info");
    fs::create_directories(trash / "files");
    std::FILE* f = std::fopen((trash / "info" / (name + ".trashinfo")).c_str(), "w");
    std::fputs(("[Trash Info]\nPath=" + pathValue + "\nDeletionDate=2024-01-02T03:04:05\n").c_str(), f);
    std::fclose(f);
}

// A trash folder planted by another account, or made so it cannot be trusted.
void makeFolder(const Path& folder, mode_t mode, uid_t owner = ::getuid())
{
    // Only a differing owner calls chown, which fails and throws unless the test runs as root.
    fs::create_directories(folder / "files");
    fs::create_directories(folder / "info");
    ::chmod(folder.c_str(), mode);
    if (owner != ::getuid() && ::chown(folder.c_str(), owner, owner) != 0)
        throw std::runtime_error("chown");
}

}  // namespace

// One rule decides which trash folders of a mount are this user's, for
// trashing (topDirectoryTrash) and for listing (topDirectoryTrashes).
TEST_F(TrashTest, MountTrashFoldersAreTrustedOnlyWhenOwnedPrivateAndReal)
{
    // Each case sets up a fresh mount top. listed is what topDirectoryTrashes must return, and
    // isTrustedTopTrash must agree with it for both folder names. trashedTo is where
    // topDirectoryTrash puts new items: a trusted shared trash first, then .Trash-<uid>. When
    // .Trash-<uid> exists but is untrusted, the call throws instead of reusing or replacing it. An
    // untrusted shared trash only falls back to the own folder.
    const std::string uid = std::to_string(::getuid());
    const std::string own = ".Trash-" + uid;
    const std::string shared = ".Trash/" + uid;
    struct Case {
        const char* label;
        bool needsRoot;
        std::function<void(const TempTree&)> prepare;
        std::vector<std::string> listed;  // topDirectoryTrashes, before anything is created
        std::string trashedTo;            // topDirectoryTrash; empty: refused
    };
    const std::vector<Case> cases = {
        {"own folder", false, [&](const TempTree& t) { makeFolder(t / own, 0700); }, {own}, own},
        {"own folder of another account", true, [&](const TempTree& t) { makeFolder(t / own, 0700, otherUid); }, {}, ""},
        {"own folder writable by others", false, [&](const TempTree& t) { makeFolder(t / own, 0777); }, {}, ""},
        {"own folder writable by the group", false, [&](const TempTree& t) { makeFolder(t / own, 0770); }, {}, ""},
        {"own folder is a link", false,
         [&](const TempTree& t) {
             makeFolder(t / "real", 0700);
             fs::create_directory_symlink(t / "real", t / own);
         },
         {}, ""},
        {"shared trash, sticky", false,
         [&](const TempTree& t) {
             makeFolder(t / shared, 0700);
             ::chmod((t / ".Trash").c_str(), 01777);
         },
         {shared}, shared},
        {"shared trash, sticky, folder of another account", true,
         [&](const TempTree& t) {
             makeFolder(t / shared, 0700, otherUid);
             ::chmod((t / ".Trash").c_str(), 01777);
         },
         {}, own},
        {"shared trash without sticky bit", false,
         [&](const TempTree& t) {
             makeFolder(t / shared, 0700);
             ::chmod((t / ".Trash").c_str(), 0777);
         },
         {}, own},
        {"shared trash is a link", false,
         [&](const TempTree& t) {
             makeFolder(t / ("elsewhere/" + uid), 0700);
             ::chmod((t / "elsewhere").c_str(), 01777);
             fs::create_directory_symlink(t / "elsewhere", t / ".Trash");
         },
         {}, own},
        {"both", false,
         [&](const TempTree& t) {
             makeFolder(t / shared, 0700);
             ::chmod((t / ".Trash").c_str(), 01777);
             makeFolder(t / own, 0700);
         },
         {shared, own}, shared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // These cases need chown to another account, and without root makeFolder would throw.
        if (c.needsRoot && ::getuid() != 0)
            continue;  // only root can plant another account's folder
        TempTree top;
        c.prepare(top);
        std::vector<Path> expected;
        for (const std::string& folder : c.listed)
            expected.push_back(top / folder);
        EXPECT_EQ(Trash::topDirectoryTrashes(top.root()), expected);
        // std::count of 1 means the folder is among those listed, so trust and listing must agree.
        EXPECT_EQ(Trash::isTrustedTopTrash(top / own), std::count(c.listed.begin(), c.listed.end(), own) == 1);
        EXPECT_EQ(Trash::isTrustedTopTrash(top / shared), std::count(c.listed.begin(), c.listed.end(), shared) == 1);
        if (c.trashedTo.empty()) {
            EXPECT_THROW(Trash::topDirectoryTrash(top.root()), fs::filesystem_error);
        } else {
            EXPECT_EQ(Trash::topDirectoryTrash(top.root()), top / c.trashedTo);
        }
    }
}

// Path= of a mount's trash starts at the mount (the folder holding .Trash-$uid
// or .Trash) and may not leave it; the home trash records absolute paths.
// Either way the location is normalised, and malformed values leave the
// entry out.
TEST_F(TrashTest, EntryPathsResolveAgainstTheMountAndNeverLeaveIt)
{
    // The same Path= values are read from both kinds of mount trash and from the home trash. In a
    // mount trash, relative paths resolve against top and absolute ones are refused. In the home
    // trash, only absolute ones are kept. Normalising drops "." and ".." and a trailing slash.
    // Climbing above the mount, a bare "." or "..", an empty value, an escaped NUL or a malformed
    // escape each leave the path empty.
    TempTree top;
    const std::string uid = std::to_string(::getuid());
    const Path own = top / (".Trash-" + uid);
    const Path shared = top / ".Trash" / uid;
    struct Case {
        std::string value;
        std::optional<std::string> mountRelative;  // for both mount trashes
        std::optional<std::string> inHomeTrash;
    };
    const std::vector<Case> cases = {
        {"docs/caf%E9", "docs/caf\xe9", std::nullopt},
        {"docs/./a/../b/", "docs/b", std::nullopt},
        {"/etc/x", std::nullopt, "/etc/x"},
        {"/tmp/./a/../b/", std::nullopt, "/tmp/b"},
        {"../../home/u/.config/autostart/x.desktop", std::nullopt, std::nullopt},
        {"docs/../../x", std::nullopt, std::nullopt},
        {"..", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"docs/a%00b", std::nullopt, std::nullopt},
        {"/tmp/a%00b", std::nullopt, std::nullopt},
        {"/tmp/%ZZ%", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Both trash folders sit on the same top, so each expects the same resolved path.
        for (const Path& trash : {own, shared}) {
            SCOPED_TRACE(trash.native());
            writeEntry(trash, "x", c.value);
            const auto expected = c.mountRelative ? std::optional(top / *c.mountRelative) : std::nullopt;
            EXPECT_EQ(Trash::readInfoEntry(trash / "info/x.trashinfo").path, expected);
        }
        writeEntry(home(), "x", c.value);
        const auto expected = c.inHomeTrash ? std::optional(Path(*c.inHomeTrash)) : std::nullopt;
        EXPECT_EQ(Trash::readInfoEntry(home() / "info/x.trashinfo").path, expected);
    }
}

// An entry is read only when it is a small regular file: a link to a device
// or a FIFO would be read without end or block the reader for good.
TEST_F(TrashTest, EntriesThatAreNotSmallRegularFilesAreNotRead)
{
    // The good entry proves that the reader works, so each refusal below comes from the kind of
    // file alone.
    writeEntry(home(), "good", "/tmp/good");
    ASSERT_EQ(Trash::readInfoEntry(home() / "info/good.trashinfo").path, Path("/tmp/good"));
    const Path info = home() / "info";
    fs::create_symlink("/dev/zero", info / "zero.trashinfo");
    // A link is refused even when it points at a valid entry: entries are never read through
    // links.
    fs::create_symlink(info / "good.trashinfo", info / "link.trashinfo");
    ASSERT_EQ(::mkfifo((info / "fifo.trashinfo").c_str(), 0600), 0);
    std::FILE* f = std::fopen((info / "huge.trashinfo").c_str(), "w");
    std::fputs("[Trash Info]\nPath=/tmp/huge\nDeletionDate=2024-01-02T03:04:05\n", f);
    // 64 KiB of padding after a valid header; the reader must refuse it by size, not by content.
    std::fputs(std::string(64 * 1024, '#').c_str(), f);
    std::fclose(f);
    fs::create_directory(info / "folder.trashinfo");
    const char* const bad[] = {"zero", "link", "fifo", "huge", "folder"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        const Trash::InfoEntry entry = Trash::readInfoEntry(info / (std::string(name) + ".trashinfo"));
        EXPECT_EQ(entry.path, std::nullopt);
        EXPECT_EQ(entry.deletionDate, "");
    }
    // A listing reads its entries its own way, and leaves the same ones out.
    for (const char* name : bad)
        std::ofstream(home() / "files" / name) << "x";
    std::ofstream(home() / "files/good") << "x";
    const auto listed = Trash::list({home()});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].originalPath, Path("/tmp/good"));
}

// Items on another file system go to that file system's own trash.
TEST_F(TrashTest, ItemsOnAnotherMountGoToItsTrash)
{
    // OtherFileSystemFolder yields an empty path when /dev/shm cannot be used, and the test then
    // skips.
    const test::OtherFileSystemFolder other(m_data.root());
    if (other.path().empty())
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    const Path ownTrash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    // Recorded so that the cleanup at the end removes the /dev/shm trash only if this test created
    // it.
    const bool hadOwnTrash = fs::exists(ownTrash);

    const Path item = other.path() / "on mount.txt";
    std::fclose(std::fopen(item.c_str(), "w"));
    const Path trashed = Trash::moveToTrash(item);
    const std::string info = infoOf(trashed);
    // /dev/shm/.Trash-<uid>/files/<name> is three steps below /dev/shm, so the mount trash was
    // used.
    EXPECT_EQ(trashed.parent_path().parent_path().parent_path(), Path("/dev/shm"));
    // The recorded path starts at the mount: the encoded folder name under /dev/shm, then the file
    // name with its space as %20.
    EXPECT_NE(info.find("\nPath=" + Trash::encodePath(other.path().filename().native()) + "/on%20mount.txt\n"),
              std::string::npos)
        << info;  // relative to the mount
    EXPECT_EQ(Trash::originalLocation(trashed), item);
    // Trashing on the other mount must not create the home trash.
    EXPECT_FALSE(fs::exists(home()));

    Trash::restore(trashed, item);
    EXPECT_TRUE(fs::exists(item));
    EXPECT_FALSE(fs::exists(trashed));

    // A mount point itself cannot be trashed; no trash folder appears above it.
    EXPECT_THROW(Trash::moveToTrash("/dev/shm"), fs::filesystem_error);
    EXPECT_FALSE(fs::exists("/dev/.Trash-" + std::to_string(::getuid())));
    if (!hadOwnTrash) {
        std::error_code ignored;
        // fs::remove deletes only empty entries, so files/ and info/ go first, then the trash
        // itself ("" keeps the same path). Anything still inside makes these calls fail quietly
        // and the trash stays.
        for (const char* sub : {"files", "info", ""})
            fs::remove(ownTrash / sub, ignored);
    }
}

// Runs `work` as another account in a child process (the restore must be
// refused by the kernel, which root never is) and returns its exit status.
int runAsOtherAccount(const std::function<int()>& work)
{
    // The child drops the group IDs before the user IDs, because after setresuid it could no
    // longer change them. Exit 90 means the drop failed. _exit skips the test framework's teardown
    // in the forked copy, and 91 stands for a child that did not exit normally.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(otherUid, otherUid, otherUid) != 0 || ::setresuid(otherUid, otherUid, otherUid) != 0)
            ::_exit(90);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

// Restoring across file systems copies, then removes the trashed item; when
// that cannot be removed, the item stays in the trash, whole, and its copy
// goes, so it is not both restored and trashed (nor reported as failed while
// a copy was written).
TEST_F(TrashTest, RestoreAcrossFileSystemsThatCannotRemoveItsItemLeavesNoCopy)
{
    // Both cases plant an item the other account cannot fully remove. In the first, files/ stays
    // root-owned, so the item cannot be unlinked from it. In the second, docs/ is the other
    // account's but sealed/ and b.txt are root's, so removing docs stops partway. The restore must
    // then throw trashRestoreSourceKept naming the destination, delete its copy, and leave the
    // item exactly as it was.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another account";
    const test::OtherFileSystemFolder other(m_data.root());
    if (other.path().empty())
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    struct Case {
        const char* label;
        std::function<Path(TempTree&)> plant;  // returns the trashed item
    };
    const std::vector<Case> cases = {
        {"files folder not writable",
         [](TempTree& t) {
             t.file("trash/files/notes.txt", "keep");
             return t / "trash/files/notes.txt";
         }},
        {"folder inside the item not writable",
         [](TempTree& t) {
             t.file("trash/files/docs/a.txt", "a");
             t.file("trash/files/docs/sealed/b.txt", "b");
             for (const char* mine : {"trash/files", "trash/files/docs", "trash/files/docs/a.txt"})
                 if (::chown((t / mine).c_str(), otherUid, otherUid) != 0)
                     throw std::runtime_error("chown");
             return t / "trash/files/docs";
         }},
    };
    ::chmod(other.path().c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempTree tree;
        ::chmod(tree.root().c_str(), 0755);  // the other account passes through
        // plant runs as root, before the fork, so the ownership it sets is in place when the
        // restore starts.
        const Path item = c.plant(tree);
        const Path before = tree / "before";
        // A snapshot to compare the item against once the failed restore is over.
        fs::copy(item, before, fs::copy_options::recursive);
        const Path destination = other.path() / c.label / item.filename();
        fs::create_directories(destination.parent_path());
        // The destination's parent belongs to the other account, so writing the copy succeeds and
        // only removing the source fails.
        ASSERT_EQ(::chown(destination.parent_path().c_str(), otherUid, otherUid), 0);
        const int status = runAsOtherAccount([&] {
            try {
                Trash::restore(item, destination);
            } catch (const fs::filesystem_error& error) {
                // Exit 0 only for the expected code and path, 2 for any other failure, and 1
                // (below) when the restore did not throw.
                return error.code() == make_error_code(Error::trashRestoreSourceKept) && error.path1() == destination ? 0 : 2;
            }
            return 1;
        });
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(fs::exists(destination));
        // diff -r exits 0 with no output when the trees match, and only then does echo print
        // "same".
        EXPECT_EQ(outputOf("diff -r " + shellQuoted(before.native()) + " " + shellQuoted(item.native()) + " && echo same"),
                  "same\n");
    }
}

// The home folder lies on another file system than the home trash (a fake
// HOME under /dev/shm where possible): neither it nor any folder above it,
// nor "/", may move anywhere, whatever trash would receive it.
TEST_F(TrashTest, RootHomeAndTheFoldersAboveItAreRefusedUntouched)
{
    // HOME points at base/users/me. Each spelling must be refused with trashRefusedProtected and
    // leave nothing behind: the home folder, the same with a trailing slash, the same through a
    // link to its parent, its parent, base, "/" and "//".
    const test::OtherFileSystemFolder other(m_data.root());
    TempTree sameFileSystem;
    const Path base = other.path().empty() ? sameFileSystem.root() : other.path();
    const Path homeFolder = base / "users/me";
    fs::create_directories(homeFolder / "docs");
    fs::create_symlink(base / "users", base / "link to users");
    const test::ScopedEnv fakeHome("HOME", homeFolder.native());
    const Path mountTrash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    const bool hadMountTrash = fs::exists(mountTrash);
    // Counted before the attempts, so any entry written for a refused item shows up as a
    // difference.
    const std::size_t mountEntries = entryCount(mountTrash);

    const std::error_code refused = make_error_code(Error::trashRefusedProtected);
    for (const Path& item : {homeFolder, Path(homeFolder.native() + "/"), base / "link to users/me", base / "users", base,
                             Path("/"), Path("//")}) {
        SCOPED_TRACE(item.native());
        EXPECT_EQ(trashError(item), refused);
    }
    EXPECT_TRUE(fs::is_directory(homeFolder / "docs"));
    EXPECT_FALSE(fs::exists(homeFolder.parent_path() / ".trashinfo"));
    // A refusal must not even create the home trash.
    EXPECT_FALSE(fs::exists(home()));
    EXPECT_EQ(entryCount(mountTrash), mountEntries);

    // The message says why.
    try {
        Trash::moveToTrash(homeFolder);
    } catch (const fs::filesystem_error& error) {
        // describeError returns a Qt string, and indexOf gives -1 when the text is absent.
        EXPECT_NE(describeError(error).indexOf("home folder"), -1) << describeError(error).toStdString();
    }
    // Beside the home folder and inside it, trashing works as ever; a link
    // to the home folder is only a link.
    fs::create_directory(base / "users/other");
    fs::create_directory_symlink(homeFolder, base / "users/link to me");
    // Each item is moved and restored at once, so the next item and the final check see the tree
    // intact. symlink_status checks that the link itself moved, not only its target.
    for (const Path& item : {base / "users/other", homeFolder / "docs", base / "users/link to me"}) {
        SCOPED_TRACE(item.native());
        const Path trashed = Trash::moveToTrash(item);
        EXPECT_FALSE(fs::exists(fs::symlink_status(item)));
        Trash::restore(trashed, item);
    }
    EXPECT_TRUE(fs::is_directory(homeFolder / "docs"));
    if (!hadMountTrash) {
        std::error_code ignored;
        for (const char* sub : {"files", "info", ""})
            fs::remove(mountTrash / sub, ignored);
    }
}

// A folder holding the trash would have to move into itself, or take the
// trash with it.
TEST_F(TrashTest, FoldersHoldingTheTrashAreRefusedUntouched)
{
    // XDG_DATA_HOME is spelled through the link, so the trash's real path differs from the one
    // given. The refusal must see through the link.
    TempTree tree;
    fs::create_directories(tree / "real/data");
    fs::create_directory_symlink(tree / "real", tree / "link");
    // The home trash spelled through a link: the real folders hold it too.
    const test::ScopedEnv dataHome("XDG_DATA_HOME", (tree / "link/data").native());
    Trash::moveToTrash(tree.file("first.txt"));  // the trash now exists
    const Path trash = tree / "real/data/Trash";
    ASSERT_TRUE(fs::is_directory(trash / "files"));

    const std::error_code refused = make_error_code(Error::trashRefusedHoldsTrash);
    // Items are the trash, the trash with a trailing slash, each folder above it by its real and
    // its linked spelling, and the tree root. Each must be refused with trashRefusedHoldsTrash.
    for (const Path& item : {trash, trash / "", tree / "real/data", tree / "real", tree / "link/data", tree / "link",
                             tree.root()}) {
        SCOPED_TRACE(item.native());
        EXPECT_EQ(trashError(item), refused);
    }
    EXPECT_TRUE(fs::is_directory(trash / "files"));
    // Only first.txt's entry is there: the refused moves wrote none.
    EXPECT_EQ(entryCount(trash), 1u);
    EXPECT_TRUE(fs::is_directory(tree / "real/data"));

    // The trash of another mount cannot go into itself either.
    const test::OtherFileSystemFolder other(tree.root());
    // Returns rather than skipping, so the home-trash checks above still count as run.
    if (other.path().empty())
        return;
    const Path mountTrash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    const bool hadMountTrash = fs::exists(mountTrash);
    // Creates the mount trash, so that there is one to try to trash.
    Trash::topDirectoryTrash("/dev/shm");
    const std::size_t mountEntries = entryCount(mountTrash);
    EXPECT_EQ(trashError(mountTrash), refused);
    EXPECT_EQ(entryCount(mountTrash), mountEntries);
    if (!hadMountTrash) {
        std::error_code ignored;
        for (const char* sub : {"files", "info", ""})
            fs::remove(mountTrash / sub, ignored);
    }
}

// What Corvane trashes, another freedesktop.org trash tool lists and restores.
TEST_F(TrashTest, OtherTrashToolsListAndRestoreOurItems)
{
    // Only runs when trash-cli's commands are on PATH.
    if (!commandExists("trash-list") || !commandExists("trash-restore"))
        GTEST_SKIP() << "trash-cli is not installed";
    TempTree tree;
    const Path item = tree.file("some folder/we ird%name.txt", "x");
    const Path trashed = Trash::moveToTrash(item);

    // trash-list prints the deletion date, a space, then the original path, so " path\n" matches
    // one listed item.
    const std::string line = " " + item.native() + "\n";
    EXPECT_NE(outputOf("trash-list").find(line), std::string::npos) << outputOf("trash-list");

    const std::string folder = shellQuoted((tree / "some folder").native());
    // The fresh folder holds only this one trashed item, so answering 0 on stdin picks it. stderr
    // goes into the output, which is not checked.
    outputOf("cd " + folder + " && echo 0 | trash-restore " + folder + " 2>&1");
    EXPECT_EQ(readFile(item), "x");
    EXPECT_FALSE(fs::exists(trashed));
    EXPECT_EQ(outputOf("trash-list").find(line), std::string::npos);
}

}  // namespace corvane
