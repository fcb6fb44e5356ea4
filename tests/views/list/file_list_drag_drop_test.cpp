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

// Presses the item's name and moves the pointer down in steps, as a hand
// does, so the view decides by itself whether a drag begins.
void dragWithMouse(QAbstractItemView* view, const QModelIndex& index)
{
    QWidget* viewport = view->viewport();
    const QPoint from = view->visualRect(index).center();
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

// Rows must be draggable for the table or the grid to begin a drag at all;
// the drag then carries the pressed item, or the whole selection when the
// item is in it.
TEST_F(FileListDragDropTest, DraggingAnItemWithTheMouseStartsADragOfTheSelection)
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
    for (ViewMode mode : {ViewMode::list, ViewMode::icons}) {
        tab()->setViewMode(mode);
        QCoreApplication::processEvents();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mode == ViewMode::icons ? " (icons)" : " (list)"));
            UrlSet selection;
            for (const char* name : c.selected)
                selection.insert(url(name));
            tab()->setSelection(selection);
            workspace.setDraggingURLs({});
            dragWithMouse(view.itemView(), model()->index(row(c.pressed), 0));
            const std::vector<Path>& dragged = workspace.draggingURLs();
            EXPECT_EQ(UrlSet(dragged.begin(), dragged.end()), c.dragged);
        }
    }
}

namespace {

// Delivers a drag of `paths` over `at` and its drop, as Qt does; returns the
// action the drop was accepted with (Qt::IgnoreAction when refused).
Qt::DropAction dropOn(QAbstractItemView* view, const QPoint& at, const std::vector<Path>& paths,
                      Qt::KeyboardModifiers mods, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction)
{
    QMimeData mime;
    QByteArray list;
    for (const Path& path : paths)
        list += "file://" + QByteArray::fromStdString(path.native()).toPercentEncoding("/") + "\r\n";
    mime.setData("text/uri-list", list);
    // Qt delivers moves and the drop to the widget that accepted the enter.
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(view->viewport(), &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, offered, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // What the source was told during the drag is what the drop did.
    EXPECT_EQ(move.dropAction(), drop.dropAction());
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

}  // namespace

// The source's offer comes first: a program that offers its file only to
// copy keeps it whatever the keys. Then Ctrl copies, Shift or no key moves.
TEST_F(FileListDragDropTest, DropsFollowTheSourcesOfferThenTheKeys)
{
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    struct Case {
        const char* name;
        bool onBeta;  // onto the folder's row, else the empty area below the rows
        Qt::KeyboardModifiers mods;
        Qt::DropActions offered;
        Qt::DropAction done;
    };
    const Case cases[] = {
        {"copied.txt", false, Qt::ControlModifier, both, Qt::CopyAction},
        {"moved.txt", false, Qt::NoModifier, both, Qt::MoveAction},
        {"shifted.txt", false, Qt::ShiftModifier, both, Qt::MoveAction},
        {"into.txt", true, Qt::NoModifier, both, Qt::MoveAction},
        {"offered-copy.txt", false, Qt::NoModifier, Qt::CopyAction, Qt::CopyAction},
        {"offered-copy-shift.txt", false, Qt::ShiftModifier, Qt::CopyAction, Qt::CopyAction},
        {"offered-copy-into.txt", true, Qt::NoModifier, Qt::CopyAction, Qt::CopyAction},
        {"offered-move.txt", false, Qt::ControlModifier, Qt::MoveAction, Qt::MoveAction},
    };
    test::TempTree source;
    // Room below the items for every file dropped.
    view.resize(900, 900);
    for (ViewMode mode : {ViewMode::list, ViewMode::icons}) {
        tab()->setViewMode(mode);
        QCoreApplication::processEvents();
        QAbstractItemView* shown = view.itemView();
        // The empty area after the items stands for the folder shown.
        const QPoint below(shown->viewport()->width() - 5, shown->viewport()->height() - 5);
        ASSERT_FALSE(shown->indexAt(below).isValid());
        const std::string prefix = mode == ViewMode::icons ? "icons-" : "list-";
        for (const Case& c : cases) {
            const std::string name = prefix + c.name;
            SCOPED_TRACE(name);
            source.file(name);
            const Path landed = c.onBeta ? url("beta") / name : url(name);
            const QPoint at = c.onBeta ? shown->visualRect(model()->index(row("beta"), 0)).center() : below;
            EXPECT_EQ(dropOn(shown, at, {source / name}, c.mods, c.offered), c.done);
            EXPECT_TRUE(waitUntil([&] { return fs::exists(landed); }));
            EXPECT_TRUE(waitUntil([&] { return actions.transfers().empty(); }));
            EXPECT_EQ(fs::exists(source / name), c.done == Qt::CopyAction);
        }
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
