/*
 * Builds the sidebar column: standard places with an optional Trash row, the bookmarks with their
 * add button, the float-on-top pin, and Devices and Network sections inserted later above the pin.
 * Both lists are rebuilt from their models on change signals, and a chosen row is looked up by
 * index, so rows must follow the models' order; Trash sits one past the standard places. Choosing
 * a place or bookmark navigates the active pane's active tab. BookmarkList turns drops into move
 * requests on the store instead of moving its own items.
 */
#include "app/views/sidebar/sidebar_view.h"

#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/favorites_store.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/trash/trash_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/sidebar_item.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/models/settings/theme.h"
#include "app/views/sidebar/devices_section.h"
#include "app/views/sidebar/network_section.h"
#include "app/views/support/symbol_icon.h"

namespace corvane {

namespace {

// A bookmark row's menu, relabelled when the language changes while it is open.
class BookmarkMenu : public QMenu {
public:
    using QMenu::QMenu;
    // Set by bookmarkMenu when the row exists; stays null for the empty menu, which then has
    // nothing to relabel.
    QAction* remove = nullptr;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange && remove != nullptr)
            remove->setText(currentLocalization().text(L10nKey::removeBookmark));
        QMenu::changeEvent(event);
    }
};

// Maps a place's label to its title key; a value outside the listed cases falls back to the Home
// title.
L10nKey titleKey(SidebarLabel label)
{
    switch (label) {
    case SidebarLabel::home:
        return L10nKey::sidebarHome;
    case SidebarLabel::desktop:
        return L10nKey::sidebarDesktop;
    case SidebarLabel::documents:
        return L10nKey::sidebarDocuments;
    case SidebarLabel::downloads:
        return L10nKey::sidebarDownloads;
    case SidebarLabel::applications:
        return L10nKey::sidebarApplications;
    }
    return L10nKey::sidebarHome;
}

// Same tint as the sections: the dark theme's foreground.
QIcon symbol(const QString& name) { return SymbolIcon::icon(name, Theme::standardDark().foreground); }

// Section heading style: 85% of the default size, bold, placeholder colour.
QLabel* sectionTitle(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(true);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Returns its argument so it can be applied inside the constructor's initializer list.
QListWidget* configureList(QListWidget* list)
{
    list->setFrameShape(QFrame::NoFrame);
    list->setIconSize(QSize(16, 16));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideMiddle);
    return list;
}

}  // namespace

BookmarkList::BookmarkList(QWidget* parent) : QListWidget(parent)
{
    // InternalMove accepts drags only within the list; dropEvent then replaces the move with a
    // request.
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
}

void BookmarkList::dropEvent(QDropEvent* event)
{
    // Drops that started anywhere else are refused.
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // A sorted, duplicate-free set of the dragged rows, numbered as they stand before the move.
    std::set<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.insert(index.row());
    const QModelIndex target = indexAt(event->position().toPoint());
    // A drop on empty space puts the rows at the end; below a row means after it, so dropping row
    // 1 below row 3 gives destination 4.
    int destination = count();
    if (target.isValid()) {
        destination = target.row();
        if (dropIndicatorPosition() == QAbstractItemView::BelowItem)
            ++destination;
    }
    // The widget never moves its own rows: the store reorders and the list is rebuilt.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // The store's itemsChanged then rebuilds the rows in their new order.
    if (!rows.empty())
        emit moveRequested(rows, destination);
}

SidebarView::SidebarView(WorkspaceModel* workspace, FavoritesStore* favorites, AppSettings* settings, QWidget* parent)
    : QWidget(parent),
      m_workspace(workspace),
      m_favorites(favorites),
      m_settings(settings),
      m_placesTitle(sectionTitle(this)),
      m_bookmarksTitle(sectionTitle(this)),
      m_places(configureList(new QListWidget(this))),
      m_bookmarks(new BookmarkList(this)),
      m_add(new QToolButton(this)),
      m_pin(new QToolButton(this))
{
    // Configured here rather than in the initializer list, since configureList returns a plain
    // QListWidget pointer and m_bookmarks needs the BookmarkList type.
    configureList(m_bookmarks);
    m_bookmarks->setContextMenuPolicy(Qt::CustomContextMenu);
    m_add->setAutoRaise(true);
    m_add->setIcon(symbol(QStringLiteral("plus")));
    m_pin->setAutoRaise(true);
    m_pin->setCheckable(true);
    m_pin->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The bookmarks title takes the spare width, so the add button sits at the right edge.
    auto* bookmarksHeader = new QHBoxLayout;
    bookmarksHeader->setContentsMargins(0, 0, 0, 0);
    bookmarksHeader->addWidget(m_bookmarksTitle, 1);
    bookmarksHeader->addWidget(m_add);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(m_placesTitle);
    layout->addWidget(m_places);
    layout->addLayout(bookmarksHeader);
    // Only the bookmarks stretch; the places get a fixed height in rebuildPlaces.
    layout->addWidget(m_bookmarks, 1);
    layout->addWidget(m_pin);
    setMinimumWidth(160);
    setMaximumWidth(280);

    // Activation covers a click and Return; a click on the current row too.
    connect(m_places, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choosePlace(m_places->row(item)); });
    connect(m_places, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { choosePlace(m_places->row(item)); });
    connect(m_bookmarks, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseBookmark(m_bookmarks->row(item)); });
    connect(m_bookmarks, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { chooseBookmark(m_bookmarks->row(item)); });
    // Reorders go straight to the store; the list itself moves nothing.
    connect(m_bookmarks, &BookmarkList::moveRequested, m_favorites, &FavoritesStore::move);
    connect(m_bookmarks, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_bookmarks->indexAt(pos);
        if (!index.isValid())
            return;
        // Unlike ListSection, this menu is shown without an emptiness check; only valid rows reach
        // here, and bookmarkMenu adds Remove for each of them.
        QMenu* menu = bookmarkMenu(index.row());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_bookmarks->viewport()->mapToGlobal(pos));
    });
    connect(m_add, &QToolButton::clicked, this, &SidebarView::addCurrentFolder);
    // The click only flips the setting; check state and icon follow through floatOnTopChanged and
    // updatePin.
    connect(m_pin, &QToolButton::clicked, this, [this] { m_settings->setFloatOnTop(!m_settings->floatOnTop()); });
    connect(m_favorites, &FavoritesStore::itemsChanged, this, &SidebarView::rebuildBookmarks);
    connect(m_settings, &AppSettings::floatOnTopChanged, this, &SidebarView::updatePin);

    // Bookmarks first; relabel then sets the texts and builds the places and the pin, so no
    // separate rebuildPlaces call is needed.
    rebuildBookmarks();
    relabel();
}

QMenu* SidebarView::bookmarkMenu(int row)
{
    auto* menu = new BookmarkMenu(this);
    // Rows match the store's order because rebuildBookmarks runs on every store change, so the row
    // indexes its list directly.
    if (row < 0 || row >= static_cast<int>(m_favorites->items().size()))
        return menu;
    // The id, not the row, is captured, so Remove still hits the right bookmark if the list is
    // reordered while the menu is open.
    const QUuid id = m_favorites->items()[row].id;
    QAction* remove = menu->addAction(symbol(QStringLiteral("trash")),
                                      currentLocalization().text(L10nKey::removeBookmark));
    menu->remove = remove;
    connect(remove, &QAction::triggered, m_favorites, [this, id] { m_favorites->remove(id); });
    return menu;
}

void SidebarView::setTrash(TrashModel* trash)
{
    m_trash = trash;
    // The Trash icon depends on whether the trash is empty, so the places are rebuilt on each
    // trash change.
    connect(m_trash, &TrashModel::itemsChanged, this, &SidebarView::rebuildPlaces);
    rebuildPlaces();
}

void SidebarView::setServers(ServerMounts* servers, ServerPrompts* prompts)
{
    m_network = new NetworkSection(m_workspace, servers, prompts, this);
    // The column is the constructor's layout; inserting at the pin's index puts Network directly
    // above the pin.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->insertWidget(column->indexOf(m_pin), m_network);
}

void SidebarView::setDevices(VolumeMonitor* devices)
{
    m_devices = new DevicesSection(m_workspace, devices, this);
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Devices go above Network when it exists, else above the pin; with either call order the
    // column ends Devices, Network, pin.
    column->insertWidget(column->indexOf(m_network ? static_cast<QWidget*>(m_network) : m_pin), m_devices);
}

void SidebarView::choosePlace(int row)
{
    const auto& items = m_workspace->sidebarItems();
    // The Trash row is appended after the standard places, so its index equals their count: with
    // five places it is row 5. It is tested first, since the range check below would reject it.
    if (m_trash && row == static_cast<int>(items.size())) {
        if (TabModel* tab = m_workspace->activePane()->activeTab())
            tab->navigate(TrashModel::placeLocation());
        return;
    }
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;
    if (TabModel* tab = m_workspace->activePane()->activeTab())
        tab->navigate(items[row].url);
}

void SidebarView::chooseBookmark(int row)
{
    const auto& items = m_favorites->items();
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;
    // A folder that is gone is still navigated to: the tab shows why it cannot open.
    if (TabModel* tab = m_workspace->activePane()->activeTab())
        tab->navigate(items[row].path);
}

void SidebarView::addCurrentFolder()
{
    // With no active tab there is no folder to add.
    if (TabModel* tab = m_workspace->activePane()->activeTab())
        m_favorites->add(tab->currentDirectory());
}

void SidebarView::rebuildPlaces()
{
    const Localization tr = currentLocalization();
    m_places->clear();
    for (const SidebarItem& item : m_workspace->sidebarItems()) {
        // Rows carry no data; choosePlace relies on the row index following sidebarItems' order.
        auto* row = new QListWidgetItem(symbol(item.systemImage), tr.text(titleKey(item.label)), m_places);
        row->setToolTip(displayPath(item.url));
    }
    if (m_trash) {
        // The full or empty trash icon is chosen anew at each rebuild.
        const QString icon = m_trash->isEmpty() ? QStringLiteral("trash") : QStringLiteral("trash.full");
        new QListWidgetItem(symbol(icon), tr.text(L10nKey::trashPlace), m_places);
    }
    // A fixed height shows every place without a scrollbar, taking row 0's height for each: six
    // rows of 22 pixels give 136.
    m_places->setFixedHeight(m_places->sizeHintForRow(0) * m_places->count() + 4);
}

void SidebarView::rebuildBookmarks()
{
    m_bookmarks->clear();
    const QIcon star = symbol(QStringLiteral("star"));
    for (const Favorite& favorite : m_favorites->items()) {
        auto* row = new QListWidgetItem(star, displayText(favorite.name), m_bookmarks);
        row->setToolTip(displayPath(favorite.path));
        // Each row is made draggable so it can be picked up for reordering.
        row->setFlags(row->flags() | Qt::ItemIsDragEnabled);
    }
}

void SidebarView::updatePin()
{
    const bool on = m_settings->floatOnTop();
    m_pin->setChecked(on);
    // A filled pin while the window floats on top.
    m_pin->setIcon(symbol(on ? QStringLiteral("pin.fill") : QStringLiteral("pin")));
}

void SidebarView::relabel()
{
    const Localization tr = currentLocalization();
    setAccessibleName(tr.text(L10nKey::sidebarAccessible));
    m_placesTitle->setText(tr.text(L10nKey::sidebarFavorites));
    m_bookmarksTitle->setText(tr.text(L10nKey::sidebarBookmarks));
    m_places->setAccessibleName(tr.text(L10nKey::sidebarFavorites));
    m_bookmarks->setAccessibleName(tr.text(L10nKey::sidebarBookmarks));
    m_add->setToolTip(tr.text(L10nKey::addBookmark));
    m_add->setAccessibleName(tr.text(L10nKey::addBookmark));
    m_pin->setText(tr.text(L10nKey::floatOnTop));
    m_pin->setAccessibleName(tr.text(L10nKey::floatOnTop));
    // Place titles are localized, so the list is rebuilt; on the constructor's call this also
    // builds it the first time.
    rebuildPlaces();
    updatePin();
}

void SidebarView::changeEvent(QEvent* event)
{
    // Bookmark rows are not rebuilt on a language change; only the fixed texts and places are.
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

}  // namespace corvane
