#include <atomic>
#include <map>

#include <QLineEdit>
#include <QPainter>

#include "app/views/list/file_icon_delegate.h"
#include "app/views/list/filter_bar.h"
#include "list_view_fixture.h"

namespace corvane {

using test::ListViewFixture;
using test::solidImage;
using test::waitUntil;

using FileIconDelegateTest = ListViewFixture;

namespace {

struct Colours {
    int red = 0;
    int blue = 0;
};

// Paints the name cell of `row` the way the table does, at `dpr`, and counts
// the icon's colours in it.
Colours paintNameCell(QTableView* table, QStyledItemDelegate* delegate, int row, qreal dpr)
{
    const QRect cell(0, 0, 240, 24);
    QImage canvas(cell.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = cell;
    option.widget = table;
    option.state &= ~QStyle::State_Selected;
    delegate->paint(&painter, option, table->model()->index(row, 0));
    painter.end();
    Colours colours;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const QColor c = canvas.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++colours.red;
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                ++colours.blue;
        }
    return colours;
}

}  // namespace

TEST_F(FileIconDelegateTest, IconsAreDrawnFromThePictureThatFitsTheDevicePixels)
{
    // The provider's 16-px picture is red and its 32-px one blue: blue pixels
    // at a higher scale prove the larger picture was used, not the small one
    // blown up. Asked once before painting: icons already cached count too.
    const FileItem& item = *model()->itemAt(row("a.txt"));
    view.iconDelegate()->iconFor(item);
    ASSERT_TRUE(waitUntil([&] { return icons.cachedIcon(item.url()).has_value(); }));

    struct Case {
        qreal dpr;
        bool small;
    };
    for (const Case c : {Case{1.0, true}, Case{1.5, false}, Case{2.0, false}}) {
        SCOPED_TRACE(c.dpr);
        const Colours colours = paintNameCell(table(), view.iconDelegate(), row("a.txt"), c.dpr);
        if (c.small) {
            EXPECT_GT(colours.red, 0);
            EXPECT_EQ(colours.blue, 0);
        } else {
            EXPECT_EQ(colours.red, 0);
            EXPECT_GE(colours.blue, int(16 * c.dpr * 16 * c.dpr * 0.8)) << "a whole icon at device resolution";
        }
    }
}

TEST_F(FileIconDelegateTest, RowsShowThePlaceholderUntilTheirIconArrivesAndAskOncePerPath)
{
    std::atomic<int> calls = 0;
    IconCache counting([&calls](const Path&) {
        ++calls;
        return IconBox{{solidImage(16, Qt::green), solidImage(32, Qt::green)}};
    });
    FileListView fresh(&actions);
    fresh.setIconCache(&counting);
    fresh.setTab(tab());
    fresh.resize(640, 480);
    fresh.show();
    FileIconDelegate* delegate = fresh.iconDelegate();
    const FileItem& item = *model()->itemAt(row("b.txt"));

    EXPECT_EQ(delegate->iconFor(item).cacheKey(), IconCache::placeholder().cacheKey());
    EXPECT_TRUE(delegate->isPending(item.url()));
    const int rows = fresh.listModel()->rowCount();
    // Repaints while lookups run must not start more of them.
    for (int i = 0; i < 3; ++i)
        fresh.grab();
    ASSERT_TRUE(waitUntil([&] { return counting.size() == std::size_t(rows); }));
    for (int i = 0; i < 3; ++i)
        fresh.grab();
    EXPECT_EQ(calls, rows);
    EXPECT_FALSE(delegate->isPending(item.url()));
    EXPECT_NE(delegate->iconFor(item).cacheKey(), IconCache::placeholder().cacheKey());
}

TEST(IconSharpnessTest, ThemeIconsAndThePlaceholderHaveDevicePixelPictures)
{
    test::TempTree tree({"folder/", "notes.txt"});
    IconCache cache(themeIconProvider());
    for (const char* name : {"folder", "notes.txt"}) {
        std::optional<QIcon> icon;
        cache.icon(tree / name, nullptr, [&](const QIcon& i) { icon = i; });
        ASSERT_TRUE(waitUntil([&] { return icon.has_value(); }));
        for (qreal dpr : {1.5, 2.0}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(dpr));
            const QPixmap pixmap = icon->pixmap(QSize(16, 16), dpr);
            EXPECT_EQ(pixmap.size(), QSize(16, 16) * dpr) << "not a 16-px picture drawn larger";
            EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), dpr);
            const QPixmap placeholder = IconCache::placeholder().pixmap(QSize(16, 16), dpr);
            EXPECT_EQ(placeholder.size(), QSize(16, 16) * dpr);
        }
    }
}

// The test icons are solid red: a cut row's icon is drawn faint (no pure red
// left on white), a link's icon carries an emblem over part of it, and a plain
// file's icon is whole.
TEST_F(FileIconDelegateTest, CutRowsAreDrawnFaintAndLinksCarryAnEmblem)
{
    std::filesystem::create_symlink(url("a.txt"), url("link.txt"));
    tab()->reload();
    ASSERT_TRUE(waitUntil([&] { return !tab()->isLoading() && row("link.txt") >= 0; }));
    for (const char* name : {"a.txt", "b.txt", "link.txt"})
        view.iconDelegate()->iconFor(*model()->itemAt(row(name)));
    ASSERT_TRUE(waitUntil([&] {
        for (const char* name : {"a.txt", "b.txt", "link.txt"})
            if (!icons.cachedIcon(url(name)))
                return false;
        return true;
    }));
    workspace.writeClipboard({url("b.txt")}, ClipboardOperation::move);

    const int whole = paintNameCell(table(), view.iconDelegate(), row("a.txt"), 1.0).red;
    EXPECT_EQ(whole, 16 * 16);
    EXPECT_EQ(paintNameCell(table(), view.iconDelegate(), row("b.txt"), 1.0).red, 0) << "the cut file is faint";
    const int link = paintNameCell(table(), view.iconDelegate(), row("link.txt"), 1.0).red;
    EXPECT_GT(link, 0);
    EXPECT_LT(link, whole - 30) << "an emblem covers a corner of the link's icon";

    workspace.writeClipboard({url("c.txt")}, ClipboardOperation::copy);
    EXPECT_EQ(paintNameCell(table(), view.iconDelegate(), row("b.txt"), 1.0).red, whole)
        << "a new copy clears the cut mark";
}

// Names and the filter field take the font of Settings, at once and after
// every change, and rows grow so a large size is not cut.
TEST_F(FileIconDelegateTest, NamesAndTheFilterFollowTheSettingsFont)
{
    std::map<double, int> nameHeights;
    for (const double size : {20.0, 10.0}) {
        SCOPED_TRACE(size);
        settings.setFontSize(size);
        const QFont font = settings.uiFont();
        ASSERT_EQ(font.pointSizeF(), size);
        EXPECT_EQ(view.filterBar()->field()->font(), font);
        QStyleOptionViewItem option;
        option.initFrom(table());
        option.widget = table();
        const QModelIndex name = model()->index(row("a.txt"), FileListModel::NameColumn);
        nameHeights[size] = view.iconDelegate()->sizeHint(option, name).height();
        EXPECT_GE(nameHeights[size], QFontMetrics(font).height());
        EXPECT_GE(table()->rowHeight(row("a.txt")), QFontMetrics(font).height() + 4);
    }
    EXPECT_LT(nameHeights[10.0], nameHeights[20.0]) << "a smaller size applies again";
}

}  // namespace corvane
