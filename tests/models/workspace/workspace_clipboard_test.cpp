#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/pasteboard.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

namespace {

void otherProgramWrites(const QByteArray& format, const QByteArray& data)
{
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(format), data);
    QGuiApplication::clipboard()->setMimeData(mime);
}

}  // namespace

class WorkspaceClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    WorkspaceModel workspace{false};
    const std::vector<Path> files{"/tmp/a.txt", "/tmp/b.txt"};
};

TEST_F(WorkspaceClipboardTest, OwnCopyStaysPasteableAndCutIsMarked)
{
    workspace.writeClipboard(files, ClipboardOperation::copy);
    for (int paste = 0; paste < 2; ++paste) {
        const auto source = workspace.resolvePasteSource(true);
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->operation, ClipboardOperation::copy);
        EXPECT_EQ(source->urls, files);
    }
    EXPECT_FALSE(workspace.isCut(files[0]));

    workspace.writeClipboard(files, ClipboardOperation::move);
    EXPECT_TRUE(workspace.isCut(files[1]));
    EXPECT_FALSE(workspace.isCut("/tmp/other"));
    EXPECT_EQ(workspace.resolvePasteSource(true)->operation, ClipboardOperation::move);
    workspace.clearCutAfterPaste();
    EXPECT_FALSE(workspace.clipboard().has_value());

    // An empty write leaves everything as it was.
    workspace.writeClipboard(files, ClipboardOperation::copy);
    const int count = workspace.clipboardChangeCount();
    workspace.writeClipboard({}, ClipboardOperation::move);
    EXPECT_EQ(workspace.clipboard()->operation, ClipboardOperation::copy);
    EXPECT_EQ(workspace.clipboardChangeCount(), count);
}

TEST_F(WorkspaceClipboardTest, RewriteOfTheSameNamesIsRecognised)
{
    workspace.writeClipboard(files, ClipboardOperation::move);
    workspace.expectSelfPasteboardRewrite();
    // A second write of the same files, as a platform command would do.
    workspace.pasteboard()->writeFiles({"/elsewhere/a.txt", "/elsewhere/b.txt"}, false);
    const auto source = workspace.resolvePasteSource(true);
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->operation, ClipboardOperation::move);
    EXPECT_EQ(source->urls, files);
    EXPECT_EQ(workspace.pendingSelfPasteboardRewrites(), 0);
    EXPECT_EQ(workspace.clipboardChangeCount(), workspace.pasteboard()->changeCount());
}

TEST_F(WorkspaceClipboardTest, OtherProgramsContentsFallBack)
{
    workspace.writeClipboard(files, ClipboardOperation::move);
    otherProgramWrites("text/plain", "just text");
    // The context menu asks without invalidating: no paste, cut marks stay.
    EXPECT_FALSE(workspace.resolvePasteSource(false).has_value());
    EXPECT_TRUE(workspace.isCut(files[0]));
    // A real paste attempt drops them.
    EXPECT_FALSE(workspace.resolvePasteSource(true).has_value());
    EXPECT_FALSE(workspace.clipboard().has_value());

    struct Case { const char* name; QByteArray format, data; ClipboardOperation expected; };
    const Case cases[] = {
        {"uri list copy", "text/uri-list", "file:///x/caf%E9\r\n", ClipboardOperation::copy},
        {"gnome cut", "x-special/gnome-copied-files", "cut\nfile:///x/caf%E9", ClipboardOperation::move},
        {"gnome copy", "x-special/gnome-copied-files", "copy\nfile:///x/caf%E9", ClipboardOperation::copy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.writeClipboard(files, ClipboardOperation::move);
        otherProgramWrites(c.format, c.data);
        const auto source = workspace.resolvePasteSource(true);
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->operation, c.expected);
        EXPECT_EQ(source->urls, std::vector<Path>{"/x/caf\xe9"});
        EXPECT_FALSE(workspace.clipboard().has_value());
    }

    auto* kde = new QMimeData;
    kde->setData("text/uri-list", "file:///x/y\r\n");
    kde->setData("application/x-kde-cutselection", "1");
    QGuiApplication::clipboard()->setMimeData(kde);
    EXPECT_EQ(workspace.resolvePasteSource(true)->operation, ClipboardOperation::move);
}

TEST_F(WorkspaceClipboardTest, SelectionPathsAreShellQuotedText)
{
    TempTree tree({"plain", "with space"});
    TabModel* tab = workspace.activePane()->activeTab();
    tab->navigate(tree.root());
    ASSERT_TRUE(waitUntil([&] { return tab->items().size() == 2; }));
    tab->setSelection({tree / "plain", tree / "with space"});
    workspace.copyActiveSelectionPaths();
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_EQ(text, QString::fromStdString((tree / "plain").native() + " '" + (tree / "with space").native() + "'"));
    EXPECT_FALSE(workspace.clipboard().has_value());
}

}  // namespace corvane
