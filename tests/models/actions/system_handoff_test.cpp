/*
 * Tests SystemHandoff. Revealing several files with no session bus opens each distinct parent
 * folder once, through the desktop's handler for file URLs. Opening a terminal runs the program
 * named by TERMINAL in the given folder, and returns a message when no terminal can be found.
 * UrlCatcher and ScopedEnv replace the URL handler and the environment for a single test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include <QDBusConnection>
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include "app/models/actions/system_handoff.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;

namespace {

// Takes the place of the desktop's handler for file URLs.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Routes every file URL that QDesktopServices opens to openUrl; the destructor removes the
    // route.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QByteArray> urls;
public slots:
    void openUrl(const QUrl& url) { urls << url.toEncoded(); }
};

// Sets an environment variable for the scope of a test.
class ScopedEnv {
public:
    // Keeps the old value, or the fact there was none, so the destructor can restore it.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Stores the caller's pointer, so the name must outlive this object; literals do.
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace

TEST(SystemHandoffTest, RevealWithoutAFileManagerOpensTheFolders)
{
    if (QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "a session bus is running; reveal would reach a real file manager";
    TempTree tree({"a/one", "a/two", "b/three"});
    UrlCatcher catcher;
    SystemHandoff::revealInFileManager({tree / "a/one", tree / "a/two", tree / "b/three"});
    const QByteArray root = "file://" + QByteArray::fromStdString(tree.root().native());
    // one and two share folder a, so two URLs come out, not three.
    EXPECT_EQ(catcher.urls, (QList<QByteArray>{root + "/a", root + "/b"}));
}

TEST(SystemHandoffTest, TerminalStartsInTheFolder)
{
    TempTree tree;
    const Path folder = tree.folder("work dir");
    // The script writes its working directory next to itself; the folder name's space checks that
    // the path arrives intact.
    const Path script = tree.file("fake-terminal", "#!/bin/sh\npwd > \"$0.out\"\n");
    ::chmod(script.c_str(), 0755);
    ScopedEnv terminal("TERMINAL", script.native());
    EXPECT_EQ(SystemHandoff::openInTerminal(folder), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return test::readFile(tree / "fake-terminal.out") == folder.native() + "\n"; }));
}

TEST(SystemHandoffTest, NoTerminalGivesAMessage)
{
    TempTree tree({"empty-bin/"});
    ScopedEnv terminal("TERMINAL", "");
    // An empty TERMINAL and a PATH holding only an empty folder leave no terminal to find.
    ScopedEnv path("PATH", (tree / "empty-bin").native());
    const auto message = SystemHandoff::openInTerminal(tree.root());
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->contains(QStringLiteral("No terminal")));
}

}  // namespace corvane

#include "system_handoff_test.moc"
