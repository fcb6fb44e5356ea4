/*
 * Displays one column of the browser: a QListView over a ColumnItemModel for one chain index, with
 * a busy bar and an empty-folder label stacked in the same grid cell. ColumnRowDelegate paints
 * selection from the model's SelectedRole instead of the view's state, dims cut items, and adds a
 * link emblem and a right arrow for folders. mirrorSelection copies the column's URL selection
 * into the list's selection model as row ranges, along with a current row; the list never changes
 * either itself. The owner calls updateState, relabel and setRowFont as the chain and settings
 * change.
 */
#include "app/views/columns/column_widget.h"

#include <algorithm>
#include <unordered_set>

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/support/icon_cache.h"
#include "app/views/support/item_marks.h"
#include "core/text/display_name.h"

namespace corvane {

namespace {
// This width is reserved at the right of every row for the folder arrow.
constexpr int chevronWidth = 14;
}

ColumnRowDelegate::ColumnRowDelegate(QColor selection, QObject* parent)
    : QStyledItemDelegate(parent), m_selection(std::move(selection))
{
}

void ColumnRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // The style's own selection, focus and hover painting is cleared; the only selection fill is
    // the one drawn from SelectedRole.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (index.data(ColumnItemModel::SelectedRole).toBool())
        painter->fillRect(opt.rect, m_selection);
    const bool folder = index.data(ColumnItemModel::IsDirectoryRole).toBool();
    const QRect full = opt.rect;
    // Every row, folder or not, loses the arrow width, so names elide at the same place in every
    // row.
    opt.rect.adjust(0, 0, -chevronWidth, 0);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The painter is saved so the cut opacity does not carry over to the next row.
    painter->save();
    if (index.data(ColumnItemModel::CutRole).toBool())
        painter->setOpacity(ItemMarks::cutOpacity);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // The item, and with it the link emblem, is looked up only when the index belongs to a
    // ColumnItemModel.
    const auto* rows = qobject_cast<const ColumnItemModel*>(index.model());
    const FileItem* item = rows != nullptr ? rows->itemAt(index.row()) : nullptr;
    if (item != nullptr && item->isSymbolicLink)
        ItemMarks::paintLinkEmblem(painter, style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget));
    if (folder) {
        QStyleOption arrow;
        // The arrow is 10 wide and spans from right − 12 to right − 3 of the full row. For a row
        // whose right edge is 238, it covers 226 to 235.
        arrow.rect = QRect(full.right() - chevronWidth + 2, full.top(), chevronWidth - 4, full.height());
        arrow.palette = option.palette;
        arrow.state = QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    painter->restore();
}

QSize ColumnRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A row is at least the font height plus 6: for a 16-pixel font, at least 22 pixels tall.
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 6));
    return size;
}

ColumnWidget::ColumnWidget(ColumnBrowserModel* browser, int index, QWidget* parent)
    : QWidget(parent), m_browser(browser), m_index(index)
{
    m_rows = new ColumnItemModel(browser, index, this);
    m_rows->setIconCache(&IconCache::shared());

    m_list = new QListView(this);
    m_list->setModel(m_rows);
    // Rows are all one height, so a column of 100,000 entries lays out at once.
    m_list->setUniformItemSizes(true);
    // The selection model only mirrors the column's selection (see
    // mirrorSelection), so the list itself never changes it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // With NoFocus on the list, the browser keeps the keyboard focus.
    m_list->setFocusPolicy(Qt::NoFocus);
    // Mirroring the current row must not scroll: the browser scrolls itself.
    m_list->setAutoScroll(false);
    // The list starts no drags of its own.
    m_list->setDragEnabled(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Middle elision keeps both the start of a name and its extension visible.
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setIconSize(QSize(16, 16));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new ColumnRowDelegate(Theme::standardDark().selection, m_list));
    // The viewport accepts drops; what happens to them is decided by whoever filters its events.
    m_list->viewport()->setAcceptDrops(true);

    m_loading = new QProgressBar(this);
    // A 0–0 range makes the bar an indeterminate busy indicator.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setMaximumHeight(4);

    m_empty = new QLabel(this);
    m_empty->setAlignment(Qt::AlignCenter);
    QFont caption = font();
    // The empty-folder caption is 85% of the widget's font size.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_empty->setFont(caption);
    QPalette pal = m_empty->palette();
    pal.setColor(QPalette::WindowText, Theme::standardDark().secondaryForeground);
    m_empty->setPalette(pal);
    // Drops on the text land on the column underneath.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 1, 0);  // one pixel of divider between columns
    layout->addWidget(m_list, 0, 0);
    // All three widgets share cell 0,0: the bar lies along the top and the label is centred over
    // the list.
    layout->addWidget(m_loading, 0, 0, Qt::AlignTop);
    layout->addWidget(m_empty, 0, 0, Qt::AlignCenter);
    // The initial state is set here; the owner calls updateState again on each loading or items
    // change.
    updateState();
    relabel();
}

void ColumnWidget::updateState()
{
    const auto* column = m_browser ? m_browser->column(m_index) : nullptr;
    // With no column from the browser, both the bar and the label stay hidden.
    const bool loading = column != nullptr && column->isLoading;
    m_loading->setVisible(loading);
    // The empty label appears only once loading has finished with zero items.
    m_empty->setVisible(column != nullptr && !loading && column->items.empty());
}

void ColumnWidget::relabel()
{
    const Localization loc = currentLocalization();
    const auto* column = m_browser ? m_browser->column(m_index) : nullptr;
    // The column's accessible name uses the last component of the folder path.
    const QString folder = column ? displayName(column->url.filename().native()) : QString();
    m_empty->setText(loc.text(L10nKey::emptyFolder));
    m_loading->setAccessibleName(loc.text(L10nKey::columnLoading));
    m_list->setAccessibleName(loc.format(L10nKey::columnNameFormat, folder));
}

void ColumnWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

void ColumnWidget::setRowFont(const QFont& font)
{
    m_list->setFont(font);
}

namespace {

// The rows of `selection` as one range per run of neighbouring rows.
QItemSelection rowsOf(const ColumnItemModel& rows, const UrlSet& selection)
{
    // A selection of up to 16 URLs is resolved with rowOf per URL and then sorted. A larger one is
    // resolved by checking every row once against a set of path strings, which yields rows already
    // in order.
    std::vector<int> selected;
    if (selection.size() <= 16) {
        // A scan of the path bytes per item beats hashing every row for the
        // usual selection of one or a few items.
        for (const Path& url : selection)
            if (const int row = rows.rowOf(url); row >= 0)
                selected.push_back(row);
        std::sort(selected.begin(), selected.end());
    } else {
        std::unordered_set<std::string> wanted;
        for (const Path& url : selection)
            wanted.insert(url.native());
        for (int row = 0; row < rows.rowCount(); ++row)
            if (const FileItem* item = rows.itemAt(row); item != nullptr && wanted.count(item->url().native()))
                selected.push_back(row);
    }
    QItemSelection ranges;
    // Consecutive rows merge into one range; for example, rows 2, 3, 4 and 7 become the ranges 2–4
    // and 7.
    for (std::size_t i = 0; i < selected.size();) {
        std::size_t end = i + 1;
        while (end < selected.size() && selected[end] == selected[end - 1] + 1)
            ++end;
        ranges.select(rows.index(selected[i]), rows.index(selected[end - 1]));
        i = end;
    }
    return ranges;
}

}  // namespace

bool ColumnWidget::mirrorSelection(int currentRow)
{
    const auto* column = m_browser ? m_browser->column(m_index) : nullptr;
    QItemSelectionModel* model = m_list->selectionModel();
    const QItemSelection wanted = column ? rowsOf(*m_rows, column->selection) : QItemSelection();
    // The selection is replaced only when it differs, so an unchanged selection sends no
    // selection-model signals.
    if (model->selection() != wanted)
        model->select(wanted, QItemSelectionModel::ClearAndSelect);
    // A currentRow outside the rows, such as −1, gives an invalid index, which clears the current
    // row.
    const QModelIndex current = m_rows->index(currentRow);
    if (model->currentIndex() == current)
        return false;
    if (current.isValid())
        model->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    else
        model->clearCurrentIndex();
    // This returns true only when the current row changed.
    return true;
}

}  // namespace corvane
