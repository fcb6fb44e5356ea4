/*
 * Tests how WorkspaceModel records its own clipboard writes (paths, copy or move, and a change
 * count) and how resolvePasteSource decides between that record and what another program put on
 * the system clipboard. When its argument is true, foreign contents drop the record and its cut
 * marks; when it is false, both are left in place. Foreign file lists are read from text/uri-list,
 * x-special/gnome-copied-files and the KDE cut flag. RemoteOwner stands in for a slow or stopped
 * clipboard owner and counts every question asked of it, to show the model asks an owner at most
 * once per change.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QMimeData>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/models/actions/pane_actions.h"
#include "app/models/settings/error_messages.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/pasteboard.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;

namespace {

// Sets the language of the models' messages for one scope.
class MessageLanguageScope {
public:
    // m_saved has already taken the previous localization, because member initializers run before
    // the constructor body.
    explicit MessageLanguageScope(const Localization& loc) { setMessageLocalization(loc); }
    ~MessageLanguageScope() { setMessageLocalization(m_saved); }

private:
    Localization m_saved = messageLocalization();
};

// The clipboard takes ownership of the new QMimeData, so the test does not delete it.
void otherProgramWrites(const QByteArray& format, const QByteArray& data)
{
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(format), data);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Another program's clipboard as this process sees it: every question is a
// round trip to that program. `answers` false stands for a stopped program:
// each question then waits out the display server's timeout and gets nothing.
class RemoteOwner : public QMimeData {
public:
    RemoteOwner(std::atomic<int>& questions, std::chrono::milliseconds roundTrip, bool answers)
        : m_questions(questions), m_roundTrip(roundTrip), m_answers(answers)
    {
    }

    // Listing formats costs one counted round trip, and a stopped owner yields no formats.
    QStringList formats() const override
    {
        ask();
        return m_answers ? QMimeData::formats() : QStringList();
    }

protected:
    // Fetching data also costs one counted round trip, and a stopped owner yields an empty
    // QVariant.
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        ask();
        return m_answers ? QMimeData::retrieveData(format, type) : QVariant();
    }

private:
    void ask() const
    {
        ++m_questions;
        std::this_thread::sleep_for(m_roundTrip);
    }

    // Held by reference so the test can reset and read one counter across several owners.
    std::atomic<int>& m_questions;
    std::chrono::milliseconds m_roundTrip;
    bool m_answers;
};

}  // namespace

class WorkspaceClipboardTest : public ::testing::Test {
protected:
    // Clears the system clipboard before each test, so content left by an earlier test does not
    // act as a foreign owner's.
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    WorkspaceModel workspace{false};
    const std::vector<Path> files{"/tmp/a.txt", "/tmp/b.txt"};
};

TEST_F(WorkspaceClipboardTest, OwnCopyStaysPasteableAndCutIsMarked)
{
    workspace.writeClipboard(files, ClipboardOperation::copy);
    // Resolving twice shows that a copy is not used up by a paste.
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
    // After a paste, the cut record is dropped as a whole, not just its marks.
    workspace.clearCutAfterPaste();
    EXPECT_FALSE(workspace.clipboard().has_value());

    // An empty write leaves everything as it was.
    workspace.writeClipboard(files, ClipboardOperation::copy);
    const int count = workspace.clipboardChangeCount();
    // A write with no paths is ignored: the operation stays copy and the change count does not
    // move.
    workspace.writeClipboard({}, ClipboardOperation::move);
    EXPECT_EQ(workspace.clipboard()->operation, ClipboardOperation::copy);
    EXPECT_EQ(workspace.clipboardChangeCount(), count);
}

TEST_F(WorkspaceClipboardTest, RewriteOfTheSameNamesIsRecognised)
{
    workspace.writeClipboard(files, ClipboardOperation::move);
    // Tells the model that the next pasteboard write is its own, so the different paths written
    // next are still resolved to our record.
    workspace.expectSelfPasteboardRewrite();
    // A second write of the same files, as a platform command would do.
    workspace.pasteboard()->writeFiles({"/elsewhere/a.txt", "/elsewhere/b.txt"}, false);
    const auto source = workspace.resolvePasteSource(true);
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->operation, ClipboardOperation::move);
    EXPECT_EQ(source->urls, files);
    // The expected rewrite is used up, and the model's change count catches up with the
    // pasteboard's.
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
    // The %E9 escape decodes to the single byte 0xE9 in the path, not to a UTF-8 sequence, as the
    // expected path below shows.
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
        // Pasting foreign contents drops our own record.
        EXPECT_FALSE(workspace.clipboard().has_value());
    }

    // text/uri-list alone would read as a copy; the KDE cut flag set to "1" turns the same list
    // into a move.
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
    // A path without special characters stays bare, a path with a space is wrapped in single
    // quotes, and the two are joined by one space.
    EXPECT_EQ(text, QString::fromStdString((tree / "plain").native() + " '" + (tree / "with space").native() + "'"));
    // Copying the paths as text leaves no file record behind.
    EXPECT_FALSE(workspace.clipboard().has_value());
}

TEST_F(WorkspaceClipboardTest, AfterAForeignChangeTheNewOwnersMarkDecides)
{
    // Another program puts the very files we cut on the clipboard: its mark,
    // not our cut, decides whether a paste moves them.
    struct Case { const char* name; const char* format; QByteArray data; ClipboardOperation expected; };
    // The URLs name our own cut files, so only the foreign mark can make the operation differ from
    // move.
    const Case cases[] = {
        {"gnome copy", "x-special/gnome-copied-files", "copy\nfile:///tmp/a.txt\nfile:///tmp/b.txt", ClipboardOperation::copy},
        {"plain uri list", "text/uri-list", "file:///tmp/a.txt\r\nfile:///tmp/b.txt\r\n", ClipboardOperation::copy},
        {"gnome cut", "x-special/gnome-copied-files", "cut\nfile:///tmp/a.txt\nfile:///tmp/b.txt", ClipboardOperation::move},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.writeClipboard(files, ClipboardOperation::move);
        otherProgramWrites(c.format, c.data);
        // The context-menu query (false) and a real paste (true) must agree on the operation.
        const auto offered = workspace.resolvePasteSource(false);
        ASSERT_TRUE(offered.has_value());
        EXPECT_EQ(offered->operation, c.expected);
        const auto source = workspace.resolvePasteSource(true);
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->operation, c.expected);
        EXPECT_EQ(source->urls, files);
    }
    // Even with a rewrite of our own expected, a copy mark is not ours.
    workspace.writeClipboard(files, ClipboardOperation::move);
    workspace.expectSelfPasteboardRewrite();
    otherProgramWrites("x-special/gnome-copied-files", "copy\nfile:///elsewhere/a.txt\nfile:///elsewhere/b.txt");
    // A copy mark wins even though a rewrite of our own is pending.
    EXPECT_EQ(workspace.resolvePasteSource(true)->operation, ClipboardOperation::copy);
}

TEST_F(WorkspaceClipboardTest, PastingAnotherProgramsCopyOfOurCutLeavesTheFiles)
{
    TempTree tree({"from/", "from/report.txt", "to/"});
    PaneActions actions(&workspace, workspace.activePane(), nullptr);
    workspace.writeClipboard({tree / "from" / "report.txt"}, ClipboardOperation::move);
    otherProgramWrites("x-special/gnome-copied-files",
                       "copy\nfile://" + QByteArray::fromStdString((tree / "from" / "report.txt").native()));
    actions.paste(tree / "to");
    // Waits until no transfer is left and the copy has arrived, so the source check below sees the
    // final state.
    ASSERT_TRUE(waitUntil([&] { return actions.transfers().empty() && std::filesystem::exists(tree / "to" / "report.txt"); }));
    EXPECT_TRUE(std::filesystem::exists(tree / "from" / "report.txt")) << "another program's copy moved our file";
}

TEST_F(WorkspaceClipboardTest, AnUnresponsiveOwnerIsAskedOncePerChange)
{
    using namespace std::chrono_literals;
    constexpr auto roundTrip = 150ms;
    // The no-answer limit of 100 ms is below the 150 ms round trip, so every question to this
    // owner counts as unanswered.
    workspace.pasteboard()->setNoAnswerAfter(100ms);
    std::atomic<int> questions{0};
    const MessageLanguageScope japanese(Localization::japanese());

    QGuiApplication::clipboard()->setMimeData(new RemoteOwner(questions, roundTrip, false));
    // Reset after setMimeData, since setting the data may itself have asked the owner.
    questions = 0;
    QElapsedTimer clock;
    clock.start();
    // Opening the context menu three times, then pasting.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(workspace.resolvePasteSource(false).has_value());
    PaneActions actions(&workspace, workspace.activePane(), nullptr);
    actions.paste("/tmp");
    EXPECT_EQ(questions, 1) << "a silent owner is asked again and again, each time a full timeout";
    // Three context-menu queries and a paste must finish in under 450 ms, which leaves room for
    // one round trip but not for three.
    EXPECT_LT(clock.elapsed(), 3 * roundTrip.count());
    ASSERT_TRUE(actions.errorMessage().has_value());
    // The message comes out in Japanese because the scope above set that language.
    EXPECT_EQ(*actions.errorMessage(), Localization::japanese().text(L10nKey::errorClipboardNoResponse));
    EXPECT_TRUE(actions.transfers().empty());

    // A slow owner that does answer is asked only for what a paste needs, once
    // per change, and our own write is never asked about.
    auto* slow = new RemoteOwner(questions, roundTrip, true);
    slow->setData("x-special/gnome-copied-files", "cut\nfile:///x/y");
    slow->setData("text/uri-list", "file:///x/y\r\n");
    slow->setData("text/plain", "/x/y");
    QGuiApplication::clipboard()->setMimeData(slow);
    questions = 0;
    for (int i = 0; i < 3; ++i) {
        const auto source = workspace.resolvePasteSource(false);
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->operation, ClipboardOperation::move);
        EXPECT_EQ(source->urls, std::vector<Path>{"/x/y"});
    }
    // Three resolves with no change in between cost two questions: the list of formats and then
    // the file list, after which the answers are cached.
    EXPECT_EQ(questions, 2) << "the formats, then the file list";
    EXPECT_FALSE(workspace.clipboardDidNotRespond());

    workspace.writeClipboard(files, ClipboardOperation::copy);
    questions = 0;
    EXPECT_EQ(workspace.resolvePasteSource(false)->urls, files);
    // Resolving our own write never reaches the foreign owner.
    EXPECT_EQ(questions, 0);
}

}  // namespace corvane
