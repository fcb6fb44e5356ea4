#include <cstdio>
#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "app/models/gio/volume_monitor.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "support/gvfs_session.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::GvfsSession;
using test::waitForGvfs;

const Device* named(const VolumeMonitor& monitor, const QString& name)
{
    for (const Device& device : monitor.devices())
        if (device.name == name)
            return &device;
    return nullptr;
}

// A loop-attached ext4 image through udisks, as a plugged-in drive.
class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (GvfsSession::current() == nullptr)
            GTEST_SKIP() << GvfsSession::skipReason();
        if (!GvfsSession::current()->drivesSkipReason().empty())
            GTEST_SKIP() << GvfsSession::current()->drivesSkipReason();
        QObject::connect(&m_monitor, &VolumeMonitor::failed, [this](const QString& message) { m_failure = message; });
    }

    void TearDown() override
    {
        if (!m_device.empty())
            GvfsSession::current()->detachImage(m_device);
    }

    // The test ends where m_device stays empty. Skips
    // only where the machine has no loop device to give: a set-up that fails
    // otherwise (udisks still busy with an earlier device) is tried once
    // more before it counts as a failure.
    void plug(const std::string& label)
    {
        std::string failure;
        m_device = GvfsSession::current()->attachImage(label, &failure);
        if (m_device.empty()) {
            std::fprintf(stderr, "loop set-up failed, trying once more: %s\n", failure.c_str());
            GvfsSession::settleDevices();
            m_device = GvfsSession::current()->attachImage(label, &failure);
        }
        if (!m_device.empty())
            return;
        if (const std::string reason = GvfsSession::loopDevicesUnavailable(); !reason.empty())
            GTEST_SKIP() << reason;
        FAIL() << failure;
    }

    VolumeMonitor m_monitor;
    std::string m_device;
    QString m_failure;
};

TEST_F(DevicesTest, APluggedDriveIsListedMountsOpensUnmountsAndGoes)
{
    plug("CORVDRIVE");
    if (m_device.empty())
        return;
    ASSERT_TRUE(waitForGvfs([this] { return named(m_monitor, QStringLiteral("CORVDRIVE")) != nullptr; }));
    const Device plugged = *named(m_monitor, QStringLiteral("CORVDRIVE"));
    EXPECT_TRUE(plugged.mountPath.empty());
    EXPECT_TRUE(plugged.canMount);
    EXPECT_FALSE(plugged.iconName.isEmpty());

    Path opened;
    QObject context;
    m_monitor.open(plugged.id, &context, [&](const Path& folder) { opened = folder; });
    ASSERT_TRUE(waitForGvfs([&] { return !opened.empty() || !m_failure.isEmpty(); })) << "never mounted";
    ASSERT_TRUE(m_failure.isEmpty()) << m_failure.toStdString();
    EXPECT_TRUE(fs::is_directory(opened / "lost+found"));
    EXPECT_EQ(named(m_monitor, QStringLiteral("CORVDRIVE"))->mountPath, opened);

    // A tab inside the drive moves off it when the drive goes.
    fs::create_directories(opened / "inner");
    WorkspaceModel workspace(false);
    workspace.setDevices(&m_monitor);
    TabModel* tab = workspace.panes()[0]->activeTab();
    tab->navigate(opened / "inner");
    ASSERT_TRUE(waitForGvfs([&] { return !tab->isLoading(); }));
    m_monitor.unmount(plugged.id);
    auto unmounted = [&] { return named(m_monitor, QStringLiteral("CORVDRIVE"))->mountPath.empty(); };
    // udisks may still hold the fresh mount on a loaded machine (its own
    // probing): one more try after a pause, as a user would.
    if (!waitForGvfs([&] { return unmounted() || !m_failure.isEmpty(); }) || !m_failure.isEmpty()) {
        std::fprintf(stderr, "first unmount did not finish: %s\n", qPrintable(m_failure));
        m_failure.clear();
        waitForGvfs([] { return false; }, 1000);
        m_monitor.unmount(plugged.id);
    }
    ASSERT_TRUE(waitForGvfs(unmounted)) << m_failure.toStdString();
    EXPECT_TRUE(m_failure.isEmpty()) << m_failure.toStdString();
    EXPECT_FALSE(fs::exists(opened / "inner"));
    EXPECT_TRUE(waitForGvfs([&] { return tab->currentDirectory() == opened.parent_path() || !fs::exists(opened.parent_path()); }));
    EXPECT_NE(tab->currentDirectory(), opened / "inner");

    GvfsSession::current()->detachImage(m_device);
    m_device.clear();
    EXPECT_TRUE(waitForGvfs([this] { return named(m_monitor, QStringLiteral("CORVDRIVE")) == nullptr; }));
}

TEST_F(DevicesTest, ABusyUnmountSaysTheDriveIsInUse)
{
    plug("CORVBUSY");
    if (m_device.empty())
        return;
    ASSERT_TRUE(waitForGvfs([this] { return named(m_monitor, QStringLiteral("CORVBUSY")) != nullptr; }));
    Path opened;
    QObject context;
    m_monitor.open(named(m_monitor, QStringLiteral("CORVBUSY"))->id, &context, [&](const Path& folder) { opened = folder; });
    ASSERT_TRUE(waitForGvfs([&] { return !opened.empty() || !m_failure.isEmpty(); }));
    ASSERT_FALSE(opened.empty()) << m_failure.toStdString();
    {
        std::ofstream held(opened / "held.txt");  // an open file keeps the drive busy
        held << "x" << std::flush;
        m_monitor.unmount(named(m_monitor, QStringLiteral("CORVBUSY"))->id);
        ASSERT_TRUE(waitForGvfs([&] { return !m_failure.isEmpty(); }));
    }
    // GIO names the programs holding the drive where it can (this test,
    // whose name the kernel cuts to 15 bytes); otherwise just "in use".
    const Localization tr = currentLocalization();
    const QStringList expected = {tr.format(L10nKey::errorInUseFormat, QStringLiteral("CORVBUSY")),
                                  tr.format(L10nKey::errorInUseByFormat, QStringLiteral("CORVBUSY"),
                                            QStringLiteral("corvane_gio_tes"))};
    EXPECT_TRUE(expected.contains(m_failure)) << m_failure.toStdString();
    EXPECT_FALSE(named(m_monitor, QStringLiteral("CORVBUSY"))->mountPath.empty());
}

}  // namespace
}  // namespace corvane
