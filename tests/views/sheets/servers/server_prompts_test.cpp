/*
 * Runs an end-to-end check against a real SSH server through a GVFS session. Opening the server
 * URI in a tab raises GIO's host-key question, which the presenter shows as a QuestionPrompt.
 * Choosing the first button lets the mount finish; the tab then lists the shared folder, and the
 * path bar in text mode shows the server URI. The test skips when no session or server can be set
 * up, and it unmounts every connected server at the end.
 */
#include <filesystem>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/models/gio/server_mounts.h"
#include "app/models/questions/question_board.h"
#include "app/models/workspace/tab_model.h"
#include "app/views/path_bar/path_bar_view.h"
#include "app/views/sheets/servers/mount_prompts.h"
#include "app/views/sheets/question_presenter.h"
#include "app/views/sheets/servers/server_prompts.h"
#include "support/gvfs_session.h"
#include "support/temp_tree.h"

namespace corvane {
namespace {

using test::GvfsSession;
using test::waitForGvfs;
using test::SshServer;

// The window's presenter against a real server: GIO's host-key question
// becomes our dialog, and answering it opens the folder in the tab, whose
// path bar then reads the server's address.
TEST(ServerPromptsTest, TheHostKeyQuestionIsOurDialogAndTheFolderOpensUnderItsAddress)
{
    if (GvfsSession::current() == nullptr)
        GTEST_SKIP() << GvfsSession::skipReason();
    SshServer server(*GvfsSession::current());
    if (!server.skipReason().empty())
        GTEST_SKIP() << server.skipReason();
    QTemporaryDir settingsDir;
    // Settings go to an INI file in a temporary directory, so the mounts ServerMounts records stay
    // out of the user's own settings.
    QSettings settings(settingsDir.filePath("s.ini"), QSettings::IniFormat);
    ServerMounts mounts(settings);
    QWidget window;
    window.show();
    QuestionBoard questions;
    QuestionPresenter presenter(&questions, &window);
    ServerPrompts prompts(&mounts, &questions, &window);
    test::TempTree tree({"shared/", "shared/file.txt"});
    TabModel tab(tree.root(), false);
    PathBarView pathBar(&window);
    pathBar.setTab(&tab);

    prompts.openUri(QString::fromStdString(server.uri(tree.root() / "shared")), &tab);
    // Polls with the GVFS wait helper until the presenter's open sheet is a QuestionPrompt.
    ASSERT_TRUE(waitForGvfs([&] { return qobject_cast<QuestionPrompt*>(presenter.openSheet()) != nullptr; }));
    auto* question = qobject_cast<QuestionPrompt*>(presenter.openSheet());
    ASSERT_EQ(question->choiceButtons().size(), 2);
    question->choiceButtons()[0]->click();  // log in anyway

    // Passes once the tab has left the local root and finished loading. On failure the message
    // prints the second label of any sheet still open, to show what it was asking.
    ASSERT_TRUE(waitForGvfs([&] { return tab.currentDirectory() != tree.root() && !tab.isLoading(); }))
        << "the prompt left open: "
        << (presenter.openSheet() ? presenter.openSheet()->findChildren<QLabel*>().value(1)->text().toStdString() : "");
    ASSERT_EQ(tab.items().size(), 1u);
    EXPECT_EQ(tab.items()[0].name, "file.txt");
    // Text mode puts the address into the path bar's line edit.
    tab.setPathBarMode(PathBarMode::text);
    EXPECT_EQ(pathBar.findChild<QLineEdit*>()->text().toStdString(), server.uri(tree.root() / "shared"));

    // Unmounts every server and waits up to 5000 ms for the list to empty; the result of that wait
    // is not asserted.
    for (const ConnectedServer& connected : mounts.servers())
        mounts.unmount(connected.uri);
    waitForGvfs([&] { return mounts.servers().empty(); }, 5000);
}

}  // namespace
}  // namespace corvane
