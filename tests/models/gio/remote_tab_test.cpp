#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

std::vector<std::string> sortedNames(const FileItemList& items)
{
    std::vector<std::string> names;
    for (const FileItem& item : items)
        names.push_back(item.name);
    std::sort(names.begin(), names.end());
    return names;
}

// A tab on a folder of the test's sshd, mounted through GVfs.
class RemoteTabTest : public test::ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped())
            return;
        m_remote = open(m_tree.root());
        ASSERT_FALSE(m_remote.empty()) << m_failure.toStdString();
    }

    void TearDown() override
    {
        TabModel::setRemoteTimeout(std::chrono::milliseconds(8000));
        if (m_server)
            m_server->continueSessions();
        ServerFixture::TearDown();
    }

    // Waits for the tab's newest load to be published.
    static bool loaded(TabModel& tab)
    {
        return waitForGvfs([&] { return !tab.isLoading(); });
    }

    test::TempTree m_tree{"docs/", "docs/note.txt", "写真/", "写真/夏.jpg", "big/"};
    Path m_remote;  // the tree's root through FUSE
};

TEST_F(RemoteTabTest, AServerFolderIsListedThroughGioAndPolledNotWatched)
{
    TabModel tab(m_remote / "写真", false);
    ASSERT_TRUE(loaded(tab));
    EXPECT_FALSE(tab.loadError().has_value());
    ASSERT_EQ(tab.items().size(), 1u);
    EXPECT_EQ(tab.items()[0].url(), m_remote / "写真" / "夏.jpg");
    EXPECT_TRUE(tab.isPolled());
    // A change on the server shows after a reload, as polling does.
    std::ofstream(m_tree.root() / "写真" / "冬.jpg") << "x";
    tab.reload();
    ASSERT_TRUE(waitForGvfs([&] { return tab.items().size() == 2; }));
    EXPECT_EQ(sortedNames(tab.items()), (std::vector<std::string>{"冬.jpg", "夏.jpg"}));
}

TEST_F(RemoteTabTest, TenThousandFilesAreListedInFull)
{
    for (int i = 0; i < 10000; ++i)
        std::ofstream(m_tree.root() / "big" / ("f" + std::to_string(i)));
    TabModel tab(m_remote / "big", false);
    ASSERT_TRUE(loaded(tab));
    ASSERT_EQ(tab.items().size(), 10000u);
    EXPECT_EQ(sortedNames(tab.items()), sortedNames(FileSystemService().listDirectory(m_tree.root() / "big", false)));
}

TEST_F(RemoteTabTest, AStoppedServerGivesAnErrorWithinTheTimeoutWhileTheUiAnswers)
{
    TabModel::setRemoteTimeout(std::chrono::milliseconds(1500));
    TabModel tab(m_remote / "docs", false);
    ASSERT_TRUE(loaded(tab));
    m_server->stopSessions();
    test::StallMeter stalls;
    tab.reload();
    ASSERT_TRUE(waitForGvfs([&] { return tab.loadError().has_value(); }, 10000));
    // Waiting on the stopped server would hold the loop for the whole
    // timeout; the 50 ms budget itself is measured by bench/remote_bench.sh,
    // as a busy machine's scheduling alone can exceed it.
    EXPECT_LT(stalls.longestMs(), TabModel::remoteTimeout().count() / 2);
    EXPECT_EQ(*tab.loadError(), currentLocalization().format(L10nKey::errorItemFormat, QStringLiteral("docs"),
                                                             currentLocalization().text(L10nKey::errorServerNotAnswering)));
    EXPECT_TRUE(tab.items().empty());
    EXPECT_FALSE(tab.isLoading());
    // Retry once the server answers again.
    m_server->continueSessions();
    tab.reload();
    ASSERT_TRUE(waitForGvfs([&] { return !tab.loadError() && tab.items().size() == 1; }));
    EXPECT_EQ(tab.items()[0].name, "note.txt");
}

TEST_F(RemoteTabTest, FilesCopyBothWaysByteExactAndRenameAndDeleteThroughTheFuseFolder)
{
    test::TempTree local({"out/"});
    std::string bytes;
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>(i * 7);
    std::ofstream(local.root() / "up.bin", std::ios::binary) << bytes;
    std::ofstream(m_tree.root() / "docs" / "down.bin", std::ios::binary) << bytes;
    auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    fs::copy_file(local.root() / "up.bin", m_remote / "docs" / "up.bin");
    EXPECT_EQ(read(m_tree.root() / "docs" / "up.bin"), bytes);
    fs::copy_file(m_remote / "docs" / "down.bin", local.root() / "out" / "down.bin");
    EXPECT_EQ(read(local.root() / "out" / "down.bin"), bytes);
    fs::rename(m_remote / "docs" / "up.bin", m_remote / "docs" / "上り.bin");
    EXPECT_TRUE(fs::exists(m_tree.root() / "docs" / "上り.bin"));
    fs::remove(m_remote / "docs" / "上り.bin");
    EXPECT_FALSE(fs::exists(m_tree.root() / "docs" / "上り.bin"));
}

}  // namespace
}  // namespace corvane
