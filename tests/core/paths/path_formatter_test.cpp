/*
 * Tests that PathFormatter quotes paths so that POSIX shells read each one back as exactly one
 * unchanged word, and that PathClipboardService::unescape undoes that quoting. Table cases fix the
 * exact quoted text. The round-trip tests run dash and bash under the C and UTF-8 locales through
 * fork and execve, pass each escaped name to printf '[%s]' so every word shows as one bracket
 * pair, and compare the output byte for byte. The name list is built once and shared by the shell
 * tests and the unescape test, and printable() renders failures readably.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/filesystem/path_clipboard_service.h"
#include "core/paths/path_formatter.h"
#include "support/temp_tree.h"

namespace corvane {

namespace {

// Holds bytes 1 to 255 in ascending order, 255 bytes in all. NUL is left out because execve takes
// its arguments as C strings, and a NUL would cut the script short.
std::string allBytesButNul()
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// Names that a careless quoting gets wrong in one shell or another.
const std::vector<std::string>& nastyNames()
{
    // Built on the first call as a function-local static and reused by every test. It includes the
    // empty name, so a lost empty word is caught, and it also includes control bytes, bytes beyond
    // ASCII and the all-bytes name.
    static const std::vector<std::string> names = {
        "",
        "plain-name_1.txt",
        "/tmp/My File",
        "it's",
        "'",
        "''",
        "'\\''",
        "a\\b",
        "\\",
        "$HOME",
        "${x:-y}",
        "$(echo hi)",
        "`echo hi`",
        "*",
        "?[a]",
        "~",
        "~root/x",
        "a~b",
        "line\nbreak",
        "\n",
        "trailing\n",
        "tab\there",
        "\r\x01\x7f\x1b[0m",
        "-n",
        "--",
        "!!",
        "#comment",
        ";&|<>(){}",
        "%s%d%%",
        " leading and trailing ",
        "\"double\"",
        "caf\xc3\xa9",
        "e\xcc\x81",
        "\xe6\x97\xa5\xe6\x9c\xac",
        test::invalidUtf8Name(),
        "\xff\xfe",
        "\xc3",
        "\xc3'\xa9",
        allBytesButNul(),
    };
    return names;
}

// Keeps bytes 0x20 to 0x7e as they are and writes every other byte as a four-character \xNN
// escape, so "a\nb" becomes a\x0ab. The hex buffer holds the backslash, the x, two digits and the
// terminator.
std::string printable(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// Runs `shell -c script` directly (no extra layer of quoting) and returns its
// standard output.
std::string runShell(const char* shell, const std::string& script, const char* locale)
{
    // fds[0] is the read end, which the parent keeps. fds[1] becomes the child's standard output.
    int fds[2];
    if (::pipe(fds) != 0)
        return "<pipe failed>";
    const std::string localeVar = std::string("LC_ALL=") + locale;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        const char* argv[] = {shell, "-c", script.c_str(), nullptr};
        // The environment holds only the locale, a fixed PATH and a HOME that does not exist, so
        // the caller's environment cannot change the result. An unquoted "~" would show up as that
        // path rather than as the name.
        const char* envp[] = {localeVar.c_str(), "PATH=/usr/bin:/bin", "HOME=/nonexistent-home", nullptr};
        ::execve(shell, const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has already closed its own write end, so read returns 0 once the child's stdout
    // closes. Without that close the loop below would never end.
    std::string out;
    char buffer[4096];
    // Reads until end of file. EINTR is retried, and any other error stops the loop, keeping what
    // was read so far.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A failed execve exits with 127 and a shell error exits non-zero. Either case appends "<exit
    // status N>" to the output, so the comparison fails visibly.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += "<exit status " + std::to_string(status) + ">";
    return out;
}

struct ShellSetup {
    const char* shell;
    const char* locale;
};
// Each shell runs under both a byte locale and a UTF-8 locale, so the quoting is checked not to
// depend on the locale.
constexpr ShellSetup shells[] = {
    {"/bin/dash", "C"},
    {"/bin/dash", "C.UTF-8"},
    {"/bin/bash", "C"},
    {"/bin/bash", "C.UTF-8"},
};

}  // namespace

// Letters, digits, dot, underscore, hyphen and slash pass unquoted. Anything else wraps the whole
// path in single quotes, and each inner quote becomes '\'' (so /tmp/it's becomes '/tmp/it'\''s').
// The empty path becomes '' so that it still counts as one word. Bytes beyond ASCII are quoted
// whether or not they form valid UTF-8.
TEST(PathFormatterTest, EscapesOnlyWhatIsNotSafe)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/local/share/notes.txt", "/usr/local/share/notes.txt"},
        {"ABCxyz019._-/", "ABCxyz019._-/"},
        {"", "''"},
        {"/tmp/My File", "'/tmp/My File'"},
        {"/tmp/it's", "'/tmp/it'\\''s'"},
        {"~", "'~'"},
        {"a(b)", "'a(b)'"},
        {"*", "'*'"},
        {"$x", "'$x'"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},
        {"e\xcc\x81", "'e\xcc\x81'"},
        {"caf\xe9", "'caf\xe9'"},
        {"a\nb", "'a\nb'"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(printable(input));
        EXPECT_EQ(PathFormatter::escape(input), expected);
    }
}

// Each path is escaped on its own, and the results are separated by exactly one space. No paths
// give an empty string, and copyString produces the same form.
TEST(PathFormatterTest, JoinsEscapedPathsWithSingleSpaces)
{
    EXPECT_EQ(PathFormatter::joinForShell({}), "");
    EXPECT_EQ(PathFormatter::joinForShell({"/a"}), "/a");
    EXPECT_EQ(PathFormatter::joinForShell({"/tmp/My File", "/b", "/it's"}), "'/tmp/My File' /b '/it'\\''s'");
    EXPECT_EQ(PathClipboardService().copyString({"/x y", "/z"}), "'/x y' /z");
}

// GTEST_SKIP returns from the whole test, so a missing shell also skips every later entry in the
// shell list.
TEST(PathFormatterTest, ShellsReadEachEscapedNameAsExactlyThatOneWord)
{
    for (const auto& [shell, locale] : shells) {
        if (::access(shell, X_OK) != 0)
            GTEST_SKIP() << shell << " is not installed";
        for (const std::string& name : nastyNames()) {
            SCOPED_TRACE(std::string(shell) + " " + locale + " " + printable(name));
            // One bracket pair per word: a split or a lost empty word shows.
            const std::string output = runShell(shell, "printf '[%s]' " + PathFormatter::escape(name), locale);
            EXPECT_EQ(printable(output), printable("[" + name + "]"));
        }
    }
}

// Every name goes into one command line. The shell must print exactly one bracket pair per name,
// in order, so any escape that leaks into a neighbouring word shows up.
TEST(PathFormatterTest, ShellsReadJoinedPathsAsSeparateWords)
{
    std::vector<Path> paths;
    std::string expected;
    for (const std::string& name : nastyNames()) {
        paths.emplace_back(name);
        expected += "[" + name + "]";
    }
    const std::string joined = PathFormatter::joinForShell(paths);
    for (const auto& [shell, locale] : shells) {
        if (::access(shell, X_OK) != 0)
            GTEST_SKIP() << shell << " is not installed";
        SCOPED_TRACE(std::string(shell) + " " + locale);
        EXPECT_EQ(printable(runShell(shell, "printf '[%s]' " + joined, locale)), printable(expected));
    }
}

// Runs no shell. Unescaping the escaped form must give back the original bytes for every name, the
// empty name and the 255-byte name included.
TEST(PathFormatterTest, UnescapeReversesEscape)
{
    for (const std::string& name : nastyNames()) {
        SCOPED_TRACE(printable(name));
        EXPECT_EQ(printable(PathClipboardService::unescape(PathFormatter::escape(name))), printable(name));
    }
}

}  // namespace corvane
