#include <atomic>

#include <QPainter>

#include "app/views/list/file_icon_delegate.h"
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
    ASSERT_TRUE(waitUntil([&] { return icons.cachedIcon(item.url).has_value(); }));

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
    EXPECT_TRUE(delegate->isPending(item.url));
    const int rows = fresh.listModel()->rowCount();
    // Repaints while lookups run must not start more of them.
    for (int i = 0; i < 3; ++i)
        fresh.grab();
    ASSERT_TRUE(waitUntil([&] { return counting.size() == std::size_t(rows); }));
    for (int i = 0; i < 3; ++i)
        fresh.grab();
    EXPECT_EQ(calls, rows);
    EXPECT_FALSE(delegate->isPending(item.url));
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

}  // namespace corvane
