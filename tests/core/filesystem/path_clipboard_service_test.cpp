/*
 * Tests PathClipboardService, which turns pasted text into a Resolution through its static
 * unescape() and expandTilde() steps and through resolve(). resolve() trims surrounding blank
 * text, removes quoting, expands a leading tilde and looks the result up on disk. A Resolution is
 * a directory, a file together with its parent folder, or notFound; the PrintTo overload lets
 * gtest show one in failure messages. Relative text is resolved against the process working folder
 * and tilde text against HOME, so the last test sets HOME and switches the working folder for its
 * own scope.
 */
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/filesystem/path_clipboard_service.h"
#include "core/paths/path_formatter.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::ScopedEnv;
using test::TempTree;
using Resolution = PathClipboardService::Resolution;

void PrintTo(const Resolution& r, std::ostream* os)
{
    // kinds is indexed by the enum's numeric value, so its order must follow the declaration order
    // of Resolution::Kind.
    static const char* const kinds[] = {"directory", "file", "notFound"};
    *os << kinds[static_cast<int>(r.kind())] << '(' << r.url();
    // Only a file has a parent worth printing.
    if (r.kind() == Resolution::Kind::file)
        *os << ", parent " << r.parent();
    *os << ')';
}

namespace {

// Switches the process working folder for one scope and switches back in the destructor. Later
// tests therefore see the original folder even when an assertion returns early.
class ScopedWorkingFolder {
public:
    // The old folder is captured in the initializer, before the body changes it.
    explicit ScopedWorkingFolder(const Path& folder) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingFolder() { std::filesystem::current_path(m_old); }

private:
    Path m_old;
};

}  // namespace

TEST(PathClipboardServiceTest, UnescapeFollowsTheQuotingForms)
{
    // Single quotes follow the shell form, where '\'' stands for a literal quote. An unmatched
    // opening quote, as in 'a", leaves the text untouched.
    const std::pair<std::string, std::string> cases[] = {
        {"'/tmp/My File'", "/tmp/My File"},
        {"'/tmp/it'\\''s'", "/tmp/it's"},
        {"''", ""},
        {"'", "'"},  // one quote alone is no quoting
        {"'a\\ b'", "a\\ b"},
        {"\"/tmp/My File\"", "/tmp/My File"},
        {"\"a\\ b\\\"\"", "a\\ b\\\""},  // nothing inside double quotes is interpreted
        {"\"", "\""},
        {"/tmp/My\\ File", "/tmp/My File"},
        {"a\\\\ b\\n", "a\\ b\\n"},  // only backslash-space is read
        {"'a\"", "'a\""},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(PathClipboardService::unescape(input), expected);
    }
}

TEST(PathClipboardServiceTest, ExpandsALeadingTilde)
{
    // HOME is set so that a bare tilde expands to a known value.
    ScopedEnv home("HOME", "/home/someone");
    // "~root" is looked up through the password database, so its expected value is read from
    // getpwnam rather than written in.
    passwd* root = ::getpwnam("root");
    ASSERT_NE(root, nullptr);
    const std::string rootHome = root->pw_dir;
    // An unknown user, or a tilde anywhere but the start, leaves the text as given.
    const std::pair<std::string, std::string> cases[] = {
        {"~", "/home/someone"},
        {"~/", "/home/someone/"},
        {"~/docs/a", "/home/someone/docs/a"},
        {"~root", rootHome},
        {"~root/x", rootHome + "/x"},
        {"~no-such-user-corvane/x", "~no-such-user-corvane/x"},
        {"/a/~/b", "/a/~/b"},
        {"a~", "a~"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(PathClipboardService::expandTilde(input), expected);
    }
}

TEST(PathClipboardServiceTest, BlankTextResolvesToNothing)
{
    const PathClipboardService service;
    for (const char* text : {"", "   ", " \n ", "\t\r\n", "\xc2\xa0\xe3\x80\x80"}) {
        SCOPED_TRACE(text);
        // Blank text gives an empty optional, not a notFound resolution.
        EXPECT_FALSE(service.resolve(text).has_value());
    }
}

TEST(PathClipboardServiceTest, ResolvesTheFormsOfAPath)
{
    // Names with a space, a single quote and a double quote exercise each quoting form that
    // resolve accepts.
    TempTree tree({"My File/", "My File/notes.txt", "it's/", "plain/", "quote\"d/"});
    tree.symlink("link", tree / "My File");
    tree.file(test::invalidUtf8Name());
    const PathClipboardService service;
    const Path folder = tree / "My File";
    const Path file = folder / "notes.txt";
    const std::string root = tree.root().native();

    // A path through the link keeps the link's own path rather than the target's, while . and ..
    // components are removed. A trailing slash after a file still resolves to that file, and a
    // missing path comes back normalized as notFound.
    const std::pair<std::string, Resolution> cases[] = {
        {"'" + root + "/My File'", Resolution::directory(folder)},
        {root + "/My\\ File", Resolution::directory(folder)},
        {"\"" + root + "/My File\"", Resolution::directory(folder)},
        {" \n" + PathFormatter::escape(folder.native()) + "\n ", Resolution::directory(folder)},
        {PathFormatter::escape((tree / "it's").native()), Resolution::directory(tree / "it's")},
        {PathFormatter::escape((tree / "quote\"d").native()), Resolution::directory(tree / "quote\"d")},
        {root + "/plain/", Resolution::directory(tree / "plain")},
        {root + "/plain/./../My File/.", Resolution::directory(folder)},
        {PathFormatter::escape(file.native()), Resolution::file(folder, file)},
        {root + "/link", Resolution::directory(tree / "link")},
        {root + "/link/notes.txt", Resolution::file(tree / "link", tree / "link" / "notes.txt")},
        {PathFormatter::escape((tree / test::invalidUtf8Name()).native()),
         Resolution::file(tree.root(), tree / test::invalidUtf8Name())},
        {root + "/missing/x", Resolution::notFound(tree / "missing/x")},
        {root + "/My File/notes.txt/", Resolution::file(folder, file)},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(service.resolve(text), expected);
    }
}

TEST(PathClipboardServiceTest, RelativeAndTildeTextUseWorkingFolderAndHome)
{
    // ' and 'x' exist as real entries, so a lone quote must be read as a name, not as quoting.
    TempTree tree({"home/", "home/docs/", "'", "'x'"});
    const PathClipboardService service;
    ScopedEnv home("HOME", (tree / "home").native());
    EXPECT_EQ(service.resolve("~/docs"), Resolution::directory(tree / "home/docs"));
    EXPECT_EQ(service.resolve("~"), Resolution::directory(tree / "home"));

    ScopedWorkingFolder cwd(tree.root());
    EXPECT_EQ(service.resolve("'"), Resolution::file(tree.root(), tree / "'"));
    EXPECT_EQ(service.resolve("home/../home/docs/"), Resolution::directory(tree / "home/docs"));
    // A file: URL is not understood; it is taken as a relative path whose doubled slash collapses,
    // giving tree/file:/etc.
    EXPECT_EQ(service.resolve("file:///etc"), Resolution::notFound(tree / "file:/etc"));
}

}  // namespace corvane
