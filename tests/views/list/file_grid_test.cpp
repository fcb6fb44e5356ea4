/*
 * Tests the list view's icon grid. It checks that the grid replaces the table while sharing its
 * selection and that the arrow, Home, End and type-ahead keys move across cells and lines. It also
 * checks that Ctrl plus the wheel changes the saved icon size, how names wrap into two lines, and
 * that thumbnails load for shown items and are let go when the grid hides. ListViewFixture
 * supplies the tab, model, settings, actions and tree, and SetUp switches the tab to icons and
 * focuses the grid.
 */
#include <QScrollBar>
#include <QWheelEvent>

#include "app/models/thumbnails/thumbnail_loader.h"
#include "app/views/list/file_grid.h"
#include "app/views/list/grid_item_delegate.h"
#include "core/thumbnails/thumbnail_names.h"
#include "list_view_fixture.h"

namespace corvane {

using test::ListViewFixture;
using test::waitUntil;

// Rows: alpha, beta, a.txt … g.txt (folders first), shown as icons.
class FileGridTest : public ListViewFixture {
public:
    void SetUp() override
    {
        ListViewFixture::SetUp();
        tab()->setViewMode(ViewMode::icons);
        grid()->setFocus();
        QCoreApplication::processEvents();
    }
    FileGrid* grid() { return view.grid(); }
    // Clicks the centre of the item's cell, with optional modifiers for range or toggle selection.
    void clickInGrid(const std::string& name, Qt::KeyboardModifiers mods = {})
    {
        const QModelIndex index = model()->index(row(name), 0);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, mods, grid()->visualRect(index).center());
    }
    std::string current() { return model()->itemAt(grid()->currentIndex().row())->name; }
    // Whole cells that fit the viewport width, at least 1. For example, a width of three cells
    // plus 30 pixels gives 3.
    int perLine() { return std::max(1, grid()->viewport()->width() / grid()->gridSize().width()); }
};

TEST_F(FileGridTest, TheGridReplacesTheTableAndSharesItsSelection)
{
    EXPECT_TRUE(grid()->isVisible());
    EXPECT_FALSE(table()->isVisible());
    EXPECT_EQ(view.itemView(), grid());
    EXPECT_EQ(grid()->selectionModel(), table()->selectionModel());

    clickInGrid("b.txt");
    clickInGrid("d.txt", Qt::ShiftModifier);
    EXPECT_EQ(tabSelection(), (std::set<std::string>{"b.txt", "c.txt", "d.txt"}));
    clickInGrid("alpha", Qt::ControlModifier);
    EXPECT_EQ(tabSelection(), (std::set<std::string>{"alpha", "b.txt", "c.txt", "d.txt"}));

    tab()->setViewMode(ViewMode::list);
    EXPECT_TRUE(table()->isVisible());
    EXPECT_FALSE(grid()->isVisible());
    // Hidden, the grid lets the rows go: accessibility tools see one set of them.
    EXPECT_NE(grid()->model(), model());
    EXPECT_EQ(tableSelection(), (std::set<std::string>{"alpha", "b.txt", "c.txt", "d.txt"}));
}

TEST_F(FileGridTest, ArrowsMoveInTwoDimensions)
{
    // The extra 30 pixels is less than a cell, so exactly three cells fit per line.
    grid()->setFixedWidth(grid()->gridSize().width() * 3 + 30);
    QCoreApplication::processEvents();
    ASSERT_EQ(perLine(), 3);
    // alpha beta a.txt / b.txt c.txt d.txt / e.txt f.txt g.txt
    struct Case { const char* from; Qt::Key key; Qt::KeyboardModifiers mods; const char* to; std::set<std::string> selected; };
    // With three per line, Down from beta (index 1) lands on index 4, c.txt, and Shift+Down from
    // c.txt selects the range c.txt to f.txt.
    const Case cases[] = {
        {"a.txt", Qt::Key_Right, {}, "b.txt", {"b.txt"}},
        {"beta", Qt::Key_Down, {}, "c.txt", {"c.txt"}},
        {"f.txt", Qt::Key_Up, {}, "c.txt", {"c.txt"}},
        {"c.txt", Qt::Key_Left, {}, "b.txt", {"b.txt"}},
        {"c.txt", Qt::Key_Home, {}, "alpha", {"alpha"}},
        {"c.txt", Qt::Key_End, {}, "g.txt", {"g.txt"}},
        {"c.txt", Qt::Key_Down, Qt::ShiftModifier, "f.txt", {"c.txt", "d.txt", "e.txt", "f.txt"}},
        {"alpha", Qt::Key_E, {}, "e.txt", {"e.txt"}},  // type-ahead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " key " + QKeySequence(c.key).toString().toStdString());
        clickInGrid(c.from);
        QTest::keyClick(grid(), c.key, c.mods);
        EXPECT_EQ(current(), c.to);
        EXPECT_EQ(tabSelection(), c.selected);
    }
}

TEST_F(FileGridTest, CtrlWheelChangesTheRememberedIconSize)
{
    // Starts at 96. One notch up with Ctrl gives 128, and two notches down from 128 give 64.
    ASSERT_EQ(settings.iconSize(), 96);
    const QPoint at = grid()->viewport()->rect().center();
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent event(at, grid()->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid()->viewport(), &event);
    };
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(settings.iconSize(), 128);
    EXPECT_EQ(grid()->iconPixels(), 128);
    wheel(-240, Qt::ControlModifier);
    EXPECT_EQ(settings.iconSize(), 64);
    // Without Ctrl the wheel scrolls, so the size stays 64.
    wheel(-120, Qt::NoModifier);  // scrolls, no zoom
    EXPECT_EQ(settings.iconSize(), 64);
    EXPECT_EQ(grid()->iconPixels(), 64);
}

TEST(GridItemDelegateTest, NamesTakeTwoLinesElidedInTheMiddle)
{
    const QFontMetrics metrics(QApplication::font());
    // The width fits "holiday-photo-" exactly, so longer names break right after it.
    const int width = metrics.horizontalAdvance(QStringLiteral("holiday-photo-"));
    struct Case { QString name; QStringList lines; };
    const Case cases[] = {
        {"short.jpg", {"short.jpg"}},
        {"holiday-photo-2026.jpg", {"holiday-photo-", "2026.jpg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridItemDelegate::nameLines(c.name, metrics, width), c.lines) << c.name.toStdString();
    const QString long_ = "holiday-photo-from-the-mountains-in-winter.jpg";
    const QStringList lines = GridItemDelegate::nameLines(long_, metrics, width);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "holiday-photo-");
    // The second line holds an ellipsis character, elides its middle, keeps the extension and fits
    // the width.
    EXPECT_TRUE(lines[1].contains(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("jpg")) << "the end of the name stays";
    EXPECT_LE(metrics.horizontalAdvance(lines[1]), width);
}

TEST_F(FileGridTest, ShownItemsGetThumbnailsInTheSharedCacheWhileTheGridShows)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(QString::fromStdString((tree / "pic.png").native())));
    ThumbnailLoader::Options options;
    options.cacheRoot = home / "cache/thumbnails";
    ThumbnailLoader loader(options);
    // A separate view gets the loader, so thumbnails are only requested from this view.
    FileListView icons(&actions);
    icons.setIconCache(&this->icons);
    icons.setThumbnailLoader(&loader);
    icons.setTab(tab());
    icons.resize(640, 480);
    icons.show();
    tab()->reload();
    ASSERT_TRUE(waitUntil([&] { return icons.listModel()->rowOf(tree / "pic.png") >= 0; }));
    const FileItem item = *icons.listModel()->itemAt(icons.listModel()->rowOf(tree / "pic.png"));
    // Thumbnails are requested in device pixels, so at a ratio of 1 the size is 96.
    const int pixels = qRound(96 * icons.grid()->devicePixelRatioF());
    ASSERT_TRUE(waitUntil([&] { return !loader.cached(item, pixels).isNull(); }));
    // A 640x480 picture scaled to fit 96 keeps its 4:3 shape, giving 96x72.
    EXPECT_EQ(loader.cached(item, pixels).size(), QSize(96, 72));
    EXPECT_TRUE(std::filesystem::exists(
        ThumbnailNames::thumbnailPath(options.cacheRoot, ThumbnailNames::Flavor::normal, tree / "pic.png")));

    // Back to the list: the grid wants nothing, so the pictures go.
    tab()->setViewMode(ViewMode::list);
    // Once the grid is hidden, the loader must let go of every kept thumbnail.
    ASSERT_TRUE(waitUntil([&] { return loader.keptBytes() == 0; }));
}

}  // namespace corvane
