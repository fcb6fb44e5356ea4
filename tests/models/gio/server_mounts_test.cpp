#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/models/gio/gio_listing.h"
#include "app/models/gio/gvfs_paths.h"
#include "app/models/gio/mount_questions.h"
#include "app/models/gio/server_mounts.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/workspace/tab_model.h"
#include "core/filesystem/file_system_service.h"
#include "support/gvfs_session.h"
#include "support/temp_tree.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::GvfsSession;
using test::SshServer;

template <typename Ready>
bool waitUntil(Ready ready, int milliseconds = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One sshd per test and a ServerMounts with settings of its own; the host
// key question is answered "log in anyway" unless a test says otherwise.
class ServerMountsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (GvfsSession::current() == nullptr)
            GTEST_SKIP() << GvfsSession::skipReason();
        m_server = std::make_unique<SshServer>(*GvfsSession::current());
        if (!m_server->skipReason().empty())
            GTEST_SKIP() << m_server->skipReason();
        m_settings = std::make_unique<QSettings>(m_settingsDir.filePath("s.ini"), QSettings::IniFormat);
        m_mounts = std::make_unique<ServerMounts>(*m_settings);
        QObject::connect(m_mounts.get(), &ServerMounts::failed, [this](const QString& message) { m_failure = message; });
        QObject::connect(m_mounts.get(), &ServerMounts::questionsStarted, [this](MountQuestions* questions) {
            QObject::connect(questions, &MountQuestions::questionAsked,
                             [this, questions](const QString& message, const QStringList& choices) {
                                 m_questions << message;
                                 m_choices = choices;
                                 questions->answerChoice(m_hostKeyChoice);
                             });
        });
    }

    void TearDown() override
    {
        if (m_mounts)
            for (const ConnectedServer& server : m_mounts->servers())
                m_mounts->unmount(server.uri);
        if (m_mounts)
            waitUntil([this] { return m_mounts->servers().empty(); }, 5000);
    }

    // Connects to `folder` on the test's server and returns its FUSE folder.
    Path open(const fs::path& folder)
    {
        Path opened;
        QObject context;
        m_mounts->open(QString::fromStdString(m_server->uri(folder)), &context, [&](const Path& path) { opened = path; });
        waitUntil([&] { return !opened.empty() || !m_failure.isEmpty(); });
        return opened;
    }

    QTemporaryDir m_settingsDir;
    std::unique_ptr<SshServer> m_server;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ServerMounts> m_mounts;
    QString m_failure;
    QStringList m_questions;
    QStringList m_choices;
    int m_hostKeyChoice = 0;
};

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
    ASSERT_TRUE(waitUntil([this] { return m_mounts->servers().size() == 1; }));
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
    ASSERT_TRUE(waitUntil([this] { return !m_failure.isEmpty(); }));
    const QString prefix = currentLocalization().format(L10nKey::errorConnectFormat, QString::fromStdString(uri), QString());
    EXPECT_TRUE(m_failure.startsWith(prefix)) << m_failure.toStdString();
    EXPECT_GT(m_failure.size(), prefix.size());  // and says why
}

TEST_F(ServerMountsTest, UnmountRemovesTheServer)
{
    test::TempTree tree({"a"});
    ASSERT_FALSE(open(tree.root()).empty());
    ASSERT_TRUE(waitUntil([this] { return m_mounts->servers().size() == 1; }));
    m_mounts->unmount(m_mounts->servers()[0].uri);
    EXPECT_TRUE(waitUntil([this] { return m_mounts->servers().empty(); }));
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
    ASSERT_TRUE(waitUntil([&] { return !opened.empty() || !m_failure.isEmpty(); }));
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
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(items.has_value());
        FileItemList local = FileSystemService().listDirectory(tree.root() / "remote", hidden);
        EXPECT_EQ(namesOf(*items), namesOf(local));
        for (const FileItem& item : *items) {
            SCOPED_TRACE(item.name);
            EXPECT_EQ(item.url, folder / item.name);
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
