#include <QDropEvent>
#include <QMimeData>

#include "list_view_fixture.h"

namespace corvane {

using test::ListViewFixture;
using test::waitUntil;
namespace fs = std::filesystem;

using FileListDragDropTest = ListViewFixture;

TEST_F(FileListDragDropTest, ADragCarriesTheSelectionAsByteExactUris)
{
    // "café" in Latin-1: not UTF-8, so only its bytes can name it.
    const std::string odd = test::invalidUtf8Name(" #1%.txt");
    tree.file(odd);
    tab()->reload();
    ASSERT_TRUE(loaded());
    tab()->setSelection({url("a.txt"), url(odd)});

    std::unique_ptr<QMimeData> mime(view.dragData(url(odd)));
    ASSERT_TRUE(mime);
    const QByteArray root = QByteArray::fromStdString(tree.root().native()).toPercentEncoding("/");
    // Both selected items, in listing order; every byte outside the
    // unreserved set is escaped, the Latin-1 é as %E9.
    const QByteArray expected = "file://" + root + "/a.txt\r\n" + "file://" + root + "/caf%E9%20%231%25.txt\r\n";
    const QByteArray uris = mime->data("text/uri-list");
    // The listing's order is the directory's own, so either order may come.
    const QByteArray swapped = "file://" + root + "/caf%E9%20%231%25.txt\r\n" + "file://" + root + "/a.txt\r\n";
    EXPECT_TRUE(uris == expected || uris == swapped) << uris.toStdString();
    EXPECT_EQ(workspace.draggingURLs().size(), 2u) << "our own drops learn the whole dragged set";
    // The other Linux formats of the clipboard travel too, as a copy.
    const QByteArray gnome = mime->data("x-special/gnome-copied-files");
    auto gnomeOf = [](QByteArray uriList) { return "copy\n" + uriList.replace("\r\n", "\n").chopped(1); };
    EXPECT_TRUE(gnome == gnomeOf(expected) || gnome == gnomeOf(swapped))
        << gnome.toStdString();
    EXPECT_EQ(mime->data("application/x-kde-cutselection"), "0");

    std::unique_ptr<QMimeData> single(view.dragData(url("c.txt")));
    EXPECT_EQ(single->data("text/uri-list"), "file://" + root + "/c.txt\r\n") << "an unselected row drags alone";
    EXPECT_EQ(workspace.draggingURLs(), std::vector<Path>{url("c.txt")});
}

namespace {

// Presses the row's name and moves the pointer down in steps, as a hand
// does, so the table decides by itself whether a drag begins.
void dragWithMouse(QTableView* table, const QModelIndex& index)
{
    QWidget* viewport = table->viewport();
    const QPoint from = table->visualRect(index).center();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + QPoint(step * 10, step * 10), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPoint(40, 40), Qt::LeftButton, Qt::NoButton);
}

}  // namespace

// Rows must be draggable for the table to begin a drag at all; the drag then
// carries the pressed row, or the whole selection when the row is in it.
TEST_F(FileListDragDropTest, DraggingARowWithTheMouseStartsADragOfTheSelection)
{
    struct Case {
        const char* what;
        std::vector<const char*> selected;
        const char* pressed;
        UrlSet dragged;
    };
    const Case cases[] = {
        {"a row alone", {}, "c.txt", urls({"c.txt"})},
        {"a row of a selection", {"a.txt", "b.txt"}, "b.txt", urls({"a.txt", "b.txt"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UrlSet selection;
        for (const char* name : c.selected)
            selection.insert(url(name));
        tab()->setSelection(selection);
        workspace.setDraggingURLs({});
        dragWithMouse(table(), model()->index(row(c.pressed), 0));
        const std::vector<Path>& dragged = workspace.draggingURLs();
        EXPECT_EQ(UrlSet(dragged.begin(), dragged.end()), c.dragged);
    }
}

namespace {

void dropOn(QTableView* table, const QPoint& at, const std::vector<Path>& paths, Qt::KeyboardModifiers mods)
{
    QMimeData mime;
    QByteArray list;
    for (const Path& path : paths)
        list += "file://" + QByteArray::fromStdString(path.native()).toPercentEncoding("/") + "\r\n";
    mime.setData("text/uri-list", list);
    // Qt delivers moves and the drop to the widget that accepted the enter.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(table->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(table->viewport(), &move);
    ASSERT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), mods.testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(table->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
}

}  // namespace

TEST_F(FileListDragDropTest, DropsCopyWithCtrlAndOtherwiseMove)
{
    test::TempTree source({"copied.txt", "moved.txt", "into.txt"});
    // The empty area below the rows stands for the folder shown.
    const QPoint below(20, table()->viewport()->height() - 5);
    ASSERT_FALSE(table()->indexAt(below).isValid());
    struct Case {
        const char* name;
        QPoint at;
        Qt::KeyboardModifiers mods;
        Path landed;
        bool sourceStays;
    };
    const Case cases[] = {
        {"copied.txt", below, Qt::ControlModifier, url("copied.txt"), true},
        {"moved.txt", below, Qt::NoModifier, url("moved.txt"), false},
        {"into.txt", table()->visualRect(model()->index(row("beta"), 0)).center(), Qt::NoModifier,
         url("beta") / "into.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dropOn(table(), c.at, {source / c.name}, c.mods);
        EXPECT_TRUE(waitUntil([&] { return fs::exists(c.landed); }));
        EXPECT_TRUE(waitUntil([&] { return actions.transfers().empty(); }));
        EXPECT_EQ(fs::exists(source / c.name), c.sourceStays);
    }
}

TEST_F(FileListDragDropTest, ADropOnAFileRowGoesToTheFolderShownAndNonFilesAreRefused)
{
    test::TempTree source({"x.txt"});
    dropOn(table(), table()->visualRect(model()->index(row("a.txt"), 0)).center(), {source / "x.txt"},
           Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return fs::exists(url("x.txt")); }));

    QMimeData text;
    text.setText("just words");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(table()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

}  // namespace corvane
