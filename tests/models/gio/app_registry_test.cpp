#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include <QProcess>

#include "app/models/actions/pane_actions.h"
#include "app/models/gio/app_registry.h"
#include "app/models/settings/error_messages.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "support/own_process.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::ScopedEnv;
using test::TempTree;
namespace fs = std::filesystem;

namespace {

// Applications installed for the test only: each records its arguments, one
// line each, then "--" per start, in its own file.
class InstalledApps {
public:
    InstalledApps(const TempTree& tree) : m_tree(tree)
    {
        fs::create_directories(tree / "share/applications");
        fs::create_directories(tree / "config");
        std::ofstream(tree / "record.sh") << "#!/bin/sh\nout=\"$1\"; shift\n"
                                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                                             "echo -- >> \"$out\"\n";
        fs::permissions(tree / "record.sh", fs::perms::owner_all);
    }
    // `code` is the entry's field code: %f, %F, %u or %U.
    void add(const std::string& id, const std::string& code, const std::string& type)
    {
        std::ofstream(m_tree / "share/applications" / (id + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Recorder " << id << "\nExec=" << (m_tree / "record.sh").native()
            << ' ' << output(id).native() << ' ' << code << "\nMimeType=" << type << ";\n";
        // As a package install does: the registry finds an entry's types
        // through the folder's index.
        QProcess index;
        index.start(QStringLiteral("update-desktop-database"),
                    {QString::fromStdString((m_tree / "share/applications").native())});
        if (!index.waitForFinished(10000) || index.exitCode() != 0)
            ADD_FAILURE() << "update-desktop-database (desktop-file-utils) did not run";
    }
    Path output(const std::string& id) const { return m_tree / ("out-" + id); }
    // The lines recorded once `starts` starts have finished.
    std::vector<std::string> recorded(const std::string& id, int starts) const
    {
        std::vector<std::string> lines;
        test::waitUntil([&] {
            lines.clear();
            std::ifstream in(output(id));
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            return std::count(lines.begin(), lines.end(), "--") >= starts;
        }, std::chrono::seconds(10));
        return lines;
    }

private:
    const TempTree& m_tree;
};

std::vector<QString> idsAmong(const std::vector<DesktopApp>& apps, std::initializer_list<const char*> ours)
{
    std::vector<QString> found;
    for (const DesktopApp& app : apps)
        for (const char* id : ours)
            if (app.id == QLatin1String(id))
                found.push_back(app.id);
    return found;
}

}  // namespace

// GIO reads these folders once per process: each test here starts with
// inOwnProcess(), and nothing before it may touch GIO.
class AppRegistryTest : public ::testing::Test {
protected:
    TempTree tree{"files/"};
    ScopedEnv dataHome{"XDG_DATA_HOME", (tree / "share").native()};
    ScopedEnv dataDirs{"XDG_DATA_DIRS", (tree / "none").native() + ":/usr/share"};
    ScopedEnv configHome{"XDG_CONFIG_HOME", (tree / "config").native()};
    InstalledApps apps{tree};
    // A type no application of the machine is likely to take ("sheet.gnumeric").
    const QString type = QStringLiteral("application/x-gnumeric");
};

TEST_F(AppRegistryTest, DefaultFirstAndLaunchesAsTheEntrySays)
{
    if (!test::inOwnProcess())
        return;
    ASSERT_EQ(AppRegistry::typeOf("sheet.gnumeric", false), type);
    const std::string mime = type.toStdString();
    apps.add("corvane-many", "%F", mime);
    apps.add("corvane-each", "%f", mime);
    apps.add("corvane-uris", "%U", mime);
    std::ofstream(tree / "config/mimeapps.list") << "[Default Applications]\n" << mime << "=corvane-each.desktop\n";

    EXPECT_EQ(AppRegistry::defaultFor(type)->id, QStringLiteral("corvane-each.desktop"));
    const auto listed = idsAmong(AppRegistry::appsFor(type), {"corvane-many.desktop", "corvane-each.desktop", "corvane-uris.desktop"});
    ASSERT_EQ(listed.size(), 3U);
    EXPECT_EQ(listed.front(), QStringLiteral("corvane-each.desktop"));
    EXPECT_EQ(AppRegistry::appsFor(type).front().name, QStringLiteral("Recorder corvane-each"));

    // A name that is not UTF-8 reaches the application byte for byte.
    const Path odd = tree.file(std::string("files/caf\xe9.gnumeric"), "x");
    const Path plain = tree.file("files/b c.gnumeric", "y");
    EXPECT_EQ(AppRegistry::launch("corvane-many.desktop", {odd, plain}), std::nullopt);
    EXPECT_EQ(apps.recorded("corvane-many", 1), (std::vector<std::string>{odd.native(), plain.native(), "--"}))
        << "%F: one start with every file";
    EXPECT_EQ(AppRegistry::launch("corvane-each.desktop", {odd, plain}), std::nullopt);
    const auto each = apps.recorded("corvane-each", 2);
    EXPECT_EQ(std::count(each.begin(), each.end(), "--"), 2) << "%f: one start per file";
    EXPECT_EQ(AppRegistry::launch("corvane-uris.desktop", {plain}), std::nullopt);
    // The registry hands a local file to a %U entry as its path, one start.
    EXPECT_EQ(apps.recorded("corvane-uris", 1), (std::vector<std::string>{plain.native(), "--"}));

    EXPECT_EQ(AppRegistry::launch("corvane-missing.desktop", {plain}),
              QStringLiteral("no application “corvane-missing.desktop” is installed"));
}

// What the registry reports is in the user's language, as every message is.
TEST(AppRegistryTextTest, FailuresSpeakTheMessagesLanguage)
{
    setMessageLocalization(Localization::japanese());
    EXPECT_EQ(AppRegistry::launch("corvane-missing.desktop", {"/tmp/x"}),
              QStringLiteral("アプリケーション「corvane-missing.desktop」はインストールされていません"));
    EXPECT_EQ(AppRegistry::setDefault("corvane-missing.desktop", QStringLiteral("text/plain")),
              QStringLiteral("アプリケーション「corvane-missing.desktop」はインストールされていません"));
    resetMessageLocalization();
}

TEST_F(AppRegistryTest, SettingTheDefaultIsWhatTheDesktopReads)
{
    if (!test::inOwnProcess())
        return;
    const std::string mime = type.toStdString();
    apps.add("corvane-first", "%f", mime);
    apps.add("corvane-second", "%f", mime);
    ASSERT_EQ(AppRegistry::setDefault("corvane-second.desktop", type), std::nullopt);
    EXPECT_TRUE(fs::exists(tree / "config/mimeapps.list"));
    EXPECT_EQ(AppRegistry::defaultFor(type)->id, QStringLiteral("corvane-second.desktop"));

    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "xdg-mime (xdg-utils) is not installed";
    EXPECT_EQ(QString::fromUtf8(query.readAllStandardOutput()).trimmed(), QStringLiteral("corvane-second.desktop"));
}

// A file whose type has no application asks which one instead of failing
// silently; the answer with "always" becomes the default.
TEST_F(AppRegistryTest, OpeningWithoutADefaultAsksAndAlwaysRemembers)
{
    if (!test::inOwnProcess())
        return;
    WorkspaceModel workspace{false};
    PaneActions actions{&workspace, workspace.panes()[0], nullptr};
    // Installed, but not registered for the type: only the chooser offers it.
    apps.add("corvane-chosen", "%f", "text/x-corvane-other");
    const Path file = tree.file("files/a.gnumeric", "x");
    const FileItem item{file, "a.gnumeric", false, 1, TimePoint{}, false};
    actions.openFiles({item});
    ASSERT_TRUE(actions.appChoice().has_value());
    EXPECT_EQ(actions.appChoice()->type, type);

    actions.applyAppChoice("corvane-chosen.desktop", true);
    EXPECT_FALSE(actions.appChoice().has_value());
    EXPECT_FALSE(actions.errorMessage().has_value());
    EXPECT_EQ(apps.recorded("corvane-chosen", 1), (std::vector<std::string>{file.native(), "--"}));
    EXPECT_EQ(AppRegistry::defaultFor(type)->id, QStringLiteral("corvane-chosen.desktop"));

    // Now the default opens it straight away.
    actions.openFiles({item});
    EXPECT_FALSE(actions.appChoice().has_value());
    EXPECT_EQ(apps.recorded("corvane-chosen", 2).size(), 4U);
}

// An application that takes one file per start is not started for many files
// unasked, and a "no" starts nothing.
TEST_F(AppRegistryTest, ManyStartsOfOneApplicationAreAskedAboutFirst)
{
    if (!test::inOwnProcess())
        return;
    const std::string mime = type.toStdString();
    apps.add("corvane-each", "%f", mime);
    apps.add("corvane-all", "%F", mime);
    WorkspaceModel workspace{false};
    PaneActions actions{&workspace, workspace.panes()[0], nullptr};
    FileItemList many;
    for (std::size_t i = 0; i <= PaneActions::maxStartsWithoutAsking; ++i) {
        const std::string name = "f" + std::to_string(i) + ".gnumeric";
        many.push_back(FileItem{tree.file("files/" + name, "x"), name, false, 1, TimePoint{}, false});
    }

    actions.openWith(many, "corvane-each.desktop");
    ASSERT_TRUE(actions.pendingLaunch().has_value());
    EXPECT_EQ(actions.pendingLaunch()->items, many);
    EXPECT_EQ(actions.pendingLaunch()->appName, QStringLiteral("Recorder corvane-each"));
    actions.cancelPendingLaunch();
    EXPECT_FALSE(actions.pendingLaunch().has_value());

    // One start with every file needs no question; nor do a few starts.
    actions.openWith(many, "corvane-all.desktop");
    EXPECT_FALSE(actions.pendingLaunch().has_value());
    EXPECT_EQ(apps.recorded("corvane-all", 1).size(), many.size() + 1);
    const FileItemList few(many.begin(), many.begin() + PaneActions::maxStartsWithoutAsking);
    actions.openWith(few, "corvane-each.desktop");
    EXPECT_FALSE(actions.pendingLaunch().has_value());
    EXPECT_EQ(apps.recorded("corvane-each", static_cast<int>(few.size())).size(), 2 * few.size());

    // The cancelled request started nothing; the confirmed one starts each.
    actions.openWith(many, "corvane-each.desktop");
    actions.confirmPendingLaunch();
    EXPECT_FALSE(actions.pendingLaunch().has_value());
    const int starts = static_cast<int>(few.size() + many.size());
    EXPECT_EQ(apps.recorded("corvane-each", starts).size(), 2 * static_cast<std::size_t>(starts));

    // The start runs on the pool; an application that cannot start says so.
    actions.openWith(few, "corvane-missing.desktop");
    ASSERT_TRUE(test::waitUntil([&] { return actions.errorMessage().has_value(); }));
    EXPECT_TRUE(actions.errorMessage()->startsWith(QStringLiteral("“f0.gnumeric” couldn't be opened with corvane-missing.desktop: ")))
        << actions.errorMessage()->toStdString();
}

}  // namespace corvane
