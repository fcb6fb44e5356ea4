#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/models/desktop/open_locations.h"
#include "app/models/gio/gio_listing.h"
#include "app/models/gio/gvfs_paths.h"
#include "app/models/gio/mount_questions.h"
#include "app/models/gio/server_mounts.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/workspace/tab_model.h"
#include "core/filesystem/file_system_service.h"
#include "support/gvfs_session.h"
#include "models/gio/server_fixture.h"
#include "support/temp_tree.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::GvfsSession;
using test::waitForGvfs;
using test::SshServer;

using ServerMountsTest = test::ServerFixture;

TEST_F(ServerMountsTest, ConnectAsksAboutTheHostKeyThenOpensTheFolderByItsFusePath)
{
    test::TempTree tree({"docs/", "docs/a.txt"});
    const Path folder = open(tree.root());
    ASSERT_TRUE(m_failure.isEmpty()) << m_failure.toStdString();
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions[0].contains(QString::number(m_server->port()))) << m_questions[0].toStdString();
    EXPECT_EQ(m_choices.size(), 2);
    EXPECT_TRUE(fs::is_regular_file(folder / "docs" / "a.txt"));
    const auto location = GvfsPaths::locate(folder, GvfsSession::current()->fuseRoot());
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(location->displayUri().toStdString(), m_server->uri(tree.root()));
    EXPECT_EQ(m_mounts->recentServers(), QStringList{QString::fromStdString(m_server->uri(tree.root()))});
    ASSERT_TRUE(waitForGvfs([this] { return m_mounts->servers().size() == 1; }));
    EXPECT_EQ(m_mounts->servers()[0].uri.toStdString(), m_server->uri("/"));
    EXPECT_EQ(m_mounts->servers()[0].folder, location->mountFolder);
}

TEST_F(ServerMountsTest, RefusingTheHostKeyFailsWithAMessageNamingTheAddress)
{
    m_hostKeyChoice = 1;  // Cancel
    const QString uri = QString::fromStdString(m_server->uri("/tmp"));
    const Path folder = open("/tmp");
    EXPECT_TRUE(folder.empty());
    // A declined question is GIO's "already handled": nothing more to say.
    EXPECT_TRUE(m_failure.isEmpty() || m_failure.contains(uri)) << m_failure.toStdString();
    EXPECT_TRUE(m_mounts->recentServers().isEmpty());
}

TEST_F(ServerMountsTest, AnAddressOfAnotherKindIsRefusedWithoutConnecting)
{
    QObject context;
    m_mounts->open(QStringLiteral("http://example.org/"), &context, [](const Path&) {});
    EXPECT_EQ(m_failure, currentLocalization().format(L10nKey::errorUnsupportedAddressFormat,
                                                      QStringLiteral("http://example.org/")));
}

TEST_F(ServerMountsTest, AClosedPortFailsWithTheReason)
{
    const std::string uri = "sftp://127.0.0.1:1/tmp";
    QObject context;
    m_mounts->open(QString::fromStdString(uri), &context, [](const Path&) {});
    ASSERT_TRUE(waitForGvfs([this] { return !m_failure.isEmpty(); }));
    const QString prefix = currentLocalization().format(L10nKey::errorConnectFormat, QString::fromStdString(uri), QString());
    EXPECT_TRUE(m_failure.startsWith(prefix)) << m_failure.toStdString();
    EXPECT_GT(m_failure.size(), prefix.size());  // and says why
}

// Another program may name a thousand addresses in one request: a few
// connect at a time and the request answers with one message, which shows
// no password.
TEST_F(ServerMountsTest, ARequestOfManyAddressesConnectsAFewAndSaysWhatFailedOnce)
{
    // The limit the app gives: as many as one request opens of local folders.
    constexpr int maxAddresses = static_cast<int>(OpenLocations::maxNewTabs);
    QStringList uris;
    for (int i = 0; i < 1000; ++i)
        uris << QStringLiteral("sftp://ann:secret@127.0.0.1:1/tmp/%1").arg(i);  // a closed port
    uris << uris.front();
    int started = 0;
    QObject::connect(m_mounts.get(), &ServerMounts::questionsStarted, [&started] { ++started; });
    QSignalSpy failures(m_mounts.get(), &ServerMounts::failed);
    QObject context;
    int opened = 0;
    m_mounts->openAll(uris, maxAddresses, &context, [&opened](const Path&) { ++opened; });
    ASSERT_TRUE(waitForGvfs([&] { return failures.count() > 0; }));
    EXPECT_EQ(started, maxAddresses);
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(failures.count(), 1);
    const QString message = failures.front().front().toString();
    const Localization tr = currentLocalization();
    EXPECT_TRUE(message.startsWith(tr.format(L10nKey::errorConnectManyFormat, 20, 20) + QLatin1Char('\n')))
        << message.toStdString();
    EXPECT_TRUE(message.contains(tr.format(L10nKey::errorConnectFormat, QStringLiteral("sftp://ann@127.0.0.1:1/tmp/0"), QString())));
    EXPECT_TRUE(message.contains(tr.format(L10nKey::andMoreFormat, 15)));
    QStringList leftOut;
    for (int i = 20; i < 25; ++i)
        leftOut << tr.format(L10nKey::quotedNameFormat, QStringLiteral("sftp://ann@127.0.0.1:1/tmp/%1").arg(i));
    EXPECT_TRUE(message.endsWith(tr.format(
        L10nKey::serversLeftOutFormat, maxAddresses,
        tr.format(L10nKey::namesAndMoreFormat, leftOut.join(tr.text(L10nKey::nameListSeparator)), 975))))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("secret")));
    EXPECT_TRUE(m_mounts->recentServers().isEmpty());
}

TEST_F(ServerMountsTest, AHostThatCouldReadAsAnOptionIsRefusedWithoutConnecting)
{
    int started = 0;
    QObject::connect(m_mounts.get(), &ServerMounts::questionsStarted, [&started] { ++started; });
    QObject context;
    m_mounts->open(QStringLiteral("sftp://ann:secret@-oProxyCommand=touch%20x/"), &context, [](const Path&) {});
    EXPECT_EQ(m_failure, currentLocalization().format(L10nKey::errorServerAddressFormat,
                                                      QStringLiteral("sftp://ann@-oProxyCommand=touch%20x/")));
    EXPECT_EQ(started, 0);
}

TEST(ServerMountsRecentTest, APasswordKeptInTheRecentServersIsDropped)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("recentServers"),
                      QStringList{QStringLiteral("smb://ann:secret@nas/share"), QStringLiteral("smb://ann@nas/share"),
                                  QStringLiteral("sftp://h/")});
    ServerMounts mounts(settings);
    const QStringList expected{QStringLiteral("smb://ann@nas/share"), QStringLiteral("sftp://h/")};
    EXPECT_EQ(mounts.recentServers(), expected);
    EXPECT_EQ(settings.value(QStringLiteral("recentServers")).toStringList(), expected);
}

TEST_F(ServerMountsTest, UnmountRemovesTheServer)
{
    test::TempTree tree({"a"});
    ASSERT_FALSE(open(tree.root()).empty());
    ASSERT_TRUE(waitForGvfs([this] { return m_mounts->servers().size() == 1; }));
    m_mounts->unmount(m_mounts->servers()[0].uri);
    EXPECT_TRUE(waitForGvfs([this] { return m_mounts->servers().empty(); }));
    EXPECT_EQ(m_mounts->recentServers().size(), 1);  // still offered under Network
}

// A second sshd that takes only a password, for a throwaway account: GIO
// asks for it through the mount operation, and the answer logs in.
TEST_F(ServerMountsTest, APasswordLoginIsAskedAndAnswered)
{
    SshServer passwordServer(*GvfsSession::current(), SshServer::Login::password);
    if (!passwordServer.skipReason().empty())
        GTEST_SKIP() << passwordServer.skipReason();
    std::vector<MountQuestions::PasswordRequest> asked;
    QObject::connect(m_mounts.get(), &ServerMounts::questionsStarted, [&asked](MountQuestions* questions) {
        QObject::connect(questions, &MountQuestions::passwordAsked,
                         [&asked, questions](const MountQuestions::PasswordRequest& request) {
                             asked.push_back(request);
                             questions->answerPassword(request.user, request.domain,
                                                       QString::fromLatin1(SshServer::password),
                                                       MountQuestions::Remember::never);
                         });
    });
    Path opened;
    QObject context;
    m_mounts->open(QString::fromStdString(passwordServer.uri("/tmp")), &context, [&](const Path& path) { opened = path; });
    ASSERT_TRUE(waitForGvfs([&] { return !opened.empty() || !m_failure.isEmpty(); }));
    ASSERT_TRUE(m_failure.isEmpty()) << m_failure.toStdString();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].needsPassword);
    EXPECT_TRUE(asked[0].message.contains(QString::fromStdString(passwordServer.user()))) << asked[0].message.toStdString();
    EXPECT_EQ(opened.filename(), "tmp");
    EXPECT_TRUE(fs::is_directory(opened));
}

std::vector<std::string> namesOf(const FileItemList& items)
{
    std::vector<std::string> names;
    for (const FileItem& item : items)
        names.push_back(item.name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ServerMountsTest, GioListingListsNamesSizesAndKindsAsTheDiskHasThem)
{
    test::TempTree tree({"remote/", "remote/sub/", "remote/日本語.txt", "remote/.hidden", "remote/plain"});
    std::ofstream(tree.root() / "remote" / "plain") << "12345";
    const Path folder = open(tree.root() / "remote");
    ASSERT_FALSE(folder.empty()) << m_failure.toStdString();
    const auto location = GvfsPaths::locate(folder, GvfsSession::current()->fuseRoot());
    ASSERT_TRUE(location.has_value());
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        std::optional<FileItemList> items;
        bool done = false;
        GioListing listing(*location, folder, hidden, [&](std::optional<FileItemList> got, QString) {
            items = std::move(got);
            done = true;
        });
        ASSERT_TRUE(waitForGvfs([&] { return done; }));
        ASSERT_TRUE(items.has_value());
        FileItemList local = FileSystemService().listDirectory(tree.root() / "remote", hidden);
        EXPECT_EQ(namesOf(*items), namesOf(local));
        for (const FileItem& item : *items) {
            SCOPED_TRACE(item.name);
            EXPECT_EQ(item.url(), folder / item.name);
            const auto same = std::find_if(local.begin(), local.end(), [&](const FileItem& l) { return l.name == item.name; });
            ASSERT_NE(same, local.end());
            EXPECT_EQ(item.isDirectory, same->isDirectory);
            EXPECT_EQ(item.size, same->size);
            EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(item.modificationDate.time_since_epoch()),
                      std::chrono::duration_cast<std::chrono::seconds>(same->modificationDate.time_since_epoch()));
        }
    }
}

}  // namespace
}  // namespace corvane
