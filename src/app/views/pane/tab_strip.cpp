/*
 * Shows a pane's tabs as TabEntry buttons side by side in a row widget inside a QScrollArea whose
 * bars are hidden, followed by arrow and add buttons. TabStrip follows the pane model: tabsChanged
 * rebuilds the entries, reusing existing ones keyed by their tab, and the active-tab and
 * active-pane signals restyle them through setActive. Scrolling moves the area's horizontal scroll
 * bar value, driven by the arrow buttons, the wheel filter and keepActiveInView; resize events on
 * the row and on the viewport recheck overflow. Each TabEntry sizes a spacer to its measured
 * title, and its layout's hint becomes the entry's size hint.
 */
#include "app/views/pane/tab_strip.h"

#include <unordered_map>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QToolButton>
#include <QWheelEvent>

#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/search/search_model.h"
#include "app/models/trash/trash_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/pane/pane_header.h"
#include "app/views/support/symbol_icon.h"

namespace corvane {

TabEntry::TabEntry(TabModel* tab, QWidget* parent)
    : QAbstractButton(parent), m_tab(tab), m_titleSpace(new QSpacerItem(0, 0)), m_close(new QToolButton(this))
{
    // The title is drawn, not a child label, so that its colour follows the
    // active state whatever the application's style sheet does to palettes,
    // and clicks on it reach the entry.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addItem(m_titleSpace);
    layout->addWidget(m_close);
    m_close->setAutoRaise(true);
    m_close->setIconSize(QSize(10, 10));
    m_close->setFocusPolicy(Qt::NoFocus);
    // The close button is tinted with the secondary foreground colour of the standard dark theme.
    SymbolIcon::apply(m_close, QStringLiteral("xmark"), Theme::standardDark().secondaryForeground);
    setFocusPolicy(Qt::NoFocus);
    // Maximum horizontally: an entry never grows past its size hint, so tabs sit at their natural
    // widths.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The title names the current folder, so it is recomputed whenever the tab's history moves.
    connect(tab, &TabModel::historyChanged, this, &TabEntry::updateTitle);
    updateTitle();
}

QString TabEntry::titleOf(const Path& folder, const Localization& loc)
{
    // The trash and search places are named from localization instead of from their storage paths.
    if (folder == TrashModel::placeLocation())
        return loc.text(L10nKey::trashPlace);
    if (SearchModel::isPlace(folder))
        return loc.text(L10nKey::searchResults);
    const Path name = folder.filename();
    // The root has an empty filename and is titled "/"; otherwise the last component is used, e.g.
    // "Docs" for /home/user/Docs.
    return name.empty() ? QStringLiteral("/") : displayName(name.native());
}

QString TabEntry::title() const { return text(); }

void TabEntry::setActive(bool active, bool paneActive)
{
    m_active = active;
    m_paneActive = paneActive;
    // Only a repaint is needed: the active state changes the pen and the underline, not the size.
    update();
}

// A hidden close button is left out of the layout's size hint, so the entry narrows.
void TabEntry::setClosable(bool closable) { m_close->setVisible(closable); }

void TabEntry::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        updateTitle();
    QAbstractButton::changeEvent(event);
}

void TabEntry::setTitleFont(const QFont& font)
{
    m_titleFont = font;
    updateTitle();
}

void TabEntry::updateTitle()
{
    if (!m_tab)
        return;
    const Localization loc = currentLocalization();
    const QString title = titleOf(m_tab->currentDirectory(), loc);
    setText(title);
    setAccessibleName(title);
    m_close->setAccessibleName(loc.format(L10nKey::closeTabFormat, title));
    // The spacer gets the title's measured width and height in the font it is painted with, so
    // sizeHint, taken from the layout, is 8 + title width + 4 + close button + 8 pixels wide.
    const QFontMetrics metrics(m_titleFont.value_or(font()));
    m_titleSpace->changeSize(metrics.horizontalAdvance(title), metrics.height(), QSizePolicy::Fixed,
                             QSizePolicy::Fixed);
    // The layout's cached hint is dropped and the parent layout is told the size changed; without
    // this a new title would keep the old width.
    layout()->invalidate();
    updateGeometry();
    update();
}

QSize TabEntry::sizeHint() const { return layout()->sizeHint(); }

void TabEntry::paintEvent(QPaintEvent*)
{
    const Theme& theme = Theme::standardDark();
    QPainter painter(this);
    painter.setFont(m_titleFont.value_or(font()));
    painter.setPen(m_active ? theme.foreground : theme.secondaryForeground);
    // The text goes into the spacer's geometry, the place the layout reserved for it next to the
    // close button.
    painter.drawText(m_titleSpace->geometry(), Qt::AlignLeft | Qt::AlignVCenter, text());
    // Only the active pane's tab is marked in the highlight colour, so the
    // pane that keys and F5 act from stands out in any palette.
    if (m_active && m_paneActive)
        painter.fillRect(QRect(0, height() - 3, width(), 3), PaneHeader::activePaneMark(palette()));
    else if (m_active)
        painter.fillRect(QRect(0, height() - 2, width(), 2), palette().color(QPalette::Mid));
}

TabStrip::TabStrip(WorkspaceModel* workspace, PaneModel* pane, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_pane(pane), m_row(new QWidget), m_layout(new QHBoxLayout(m_row)),
      m_area(new QScrollArea(this)), m_scrollBack(new QToolButton(this)), m_scrollForward(new QToolButton(this)),
      m_add(new QToolButton(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    // SetMinAndMaxSize makes the row size itself to its layout's hint, the sum of the entries'
    // widths; with widgetResizable false the scroll area never stretches it.
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_area->setWidget(m_row);
    m_area->setFrameShape(QFrame::NoFrame);
    // The bars are hidden but still hold the scroll position that scrollBy and ensureWidgetVisible
    // move.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setWidgetResizable(false);
    m_area->setFocusPolicy(Qt::NoFocus);
    // setWidget turned the row's background on; the header's colour shows through.
    m_row->setAutoFillBackground(false);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_area->setMinimumWidth(48);
    // Resize of the row and resize and wheel events on the viewport are handled in eventFilter.
    m_row->installEventFilter(this);
    m_area->viewport()->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(2);
    layout->addWidget(m_scrollBack);
    layout->addWidget(m_area, 1);
    layout->addWidget(m_scrollForward);
    layout->addWidget(m_add);
    // Tabs that fit leave the rest of the width empty after the add button.
    layout->addStretch(0);
    for (QToolButton* arrow : {m_scrollBack, m_scrollForward}) {
        arrow->setAutoRaise(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->hide();
    }
    m_scrollBack->setArrowType(Qt::LeftArrow);
    m_scrollForward->setArrowType(Qt::RightArrow);
    // Each arrow click brings one more tab wholly into view on its side.
    connect(m_scrollBack, &QToolButton::clicked, this, [this] { scrollBy(-1); });
    connect(m_scrollForward, &QToolButton::clicked, this, [this] { scrollBy(1); });
    connect(m_area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TabStrip::updateScrollButtons);
    // The range follows the row's and the view's sizes only after both have
    // changed; the active tab is brought into view then.
    connect(m_area->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        updateScrollButtons();
        keepActiveInView();
    });

    m_add->setAutoRaise(true);
    SymbolIcon::apply(m_add, QStringLiteral("plus"), Theme::standardDark().accent);
    connect(m_add, &QToolButton::clicked, this, [this] {
        const TabModel* active = m_pane->activeTab();
        // The new tab opens on the active tab's folder with the same hidden-files setting.
        m_pane->addTab(active->currentDirectory(), active->showHidden());
    });
    // Tabs coming and going rebuild the entries; a change of active tab or active pane only
    // restyles them.
    connect(pane, &PaneModel::tabsChanged, this, &TabStrip::rebuild);
    connect(pane, &PaneModel::activeTabIDChanged, this, &TabStrip::updateActive);
    connect(workspace, &WorkspaceModel::activePaneIDChanged, this, &TabStrip::updateActive);
    // rebuild creates the first entries, relabel sets the accessible names and tooltips.
    rebuild();
    relabel();
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_row && event->type() == QEvent::Resize) {
        // The area is never wider than the tabs, so the add button follows
        // the last one; its height is the row's.
        m_area->setMaximumWidth(m_row->width());
        m_area->setFixedHeight(m_row->height());
        // The row's width decides whether there is overflow, so the arrows and the active tab's
        // position are rechecked.
        updateScrollButtons();
        keepActiveInView();
    } else if (watched == m_area->viewport() && event->type() == QEvent::Resize) {
        updateScrollButtons();
        keepActiveInView();
    } else if (watched == m_area->viewport() && event->type() == QEvent::Wheel) {
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        // The vertical delta is used when present, else the horizontal one; only its sign counts,
        // one tab per event, so a wheel notch of -120 scrolls forward by one tab.
        const int steps = delta.y() != 0 ? delta.y() : delta.x();
        if (steps != 0)
            scrollBy(steps < 0 ? 1 : -1);
        // Wheel events on the viewport are always consumed, so the scroll area never scrolls by
        // pixels itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TabStrip::updateScrollButtons()
{
    const QScrollBar* bar = m_area->horizontalScrollBar();
    // E.g. a 900-pixel row in a 600-pixel viewport shows both arrows; each arrow is disabled once
    // the bar is at its own end of the range.
    const bool overflow = m_row->width() > m_area->viewport()->width();
    m_scrollBack->setVisible(overflow);
    m_scrollForward->setVisible(overflow);
    m_scrollBack->setEnabled(bar->value() > bar->minimum());
    m_scrollForward->setEnabled(bar->value() < bar->maximum());
}

void TabStrip::scrollBy(int direction)
{
    // One more tab comes wholly into view on the side asked for.
    QScrollBar* bar = m_area->horizontalScrollBar();
    const int shownFrom = bar->value();
    const int shownTo = shownFrom + m_area->viewport()->width();
    if (direction > 0) {
        for (TabEntry* entry : m_entries)
            if (entry->geometry().right() >= shownTo) {
                bar->setValue(entry->geometry().right() + 1 - m_area->viewport()->width());
                return;
            }
        // No entry reaches past the visible end, so the bar goes to its end.
        bar->setValue(bar->maximum());
    } else {
        for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry)
            if ((*entry)->x() < shownFrom) {
                bar->setValue((*entry)->x());
                return;
            }
        // No entry starts before the visible start, so the bar goes to its start.
        bar->setValue(bar->minimum());
    }
}

void TabStrip::keepActiveInView()
{
    for (TabEntry* entry : m_entries)
        if (entry->isActive())
            m_area->ensureWidgetVisible(entry, 0, 0);
}

void TabStrip::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

void TabStrip::relabel()
{
    const Localization loc = currentLocalization();
    setAccessibleName(loc.text(L10nKey::tabStrip));
    m_add->setAccessibleName(loc.text(L10nKey::newTab));
    m_scrollBack->setAccessibleName(loc.text(L10nKey::scrollTabsBack));
    // The arrows show only a glyph, so their tooltips repeat the accessible names.
    m_scrollBack->setToolTip(m_scrollBack->accessibleName());
    m_scrollForward->setAccessibleName(loc.text(L10nKey::scrollTabsForward));
    m_scrollForward->setToolTip(m_scrollForward->accessibleName());
}

void TabStrip::setTitleFont(const QFont& font)
{
    m_font = font;
    // Entries made later get the font in makeEntry.
    for (TabEntry* entry : m_entries)
        entry->setTitleFont(font);
}

void TabStrip::rebuild()
{
    // Entries of tabs still there are kept: a strip of hundreds of tabs must
    // not be built again for every tab that comes or goes.
    std::unordered_map<const TabModel*, TabEntry*> kept;
    std::vector<TabEntry*> gone;
    for (TabEntry* entry : m_entries) {
        // An entry whose tab has been destroyed has a null tab and is removed.
        if (entry->tab() != nullptr)
            kept.emplace(entry->tab(), entry);
        else
            gone.push_back(entry);
    }
    std::vector<TabEntry*> entries;
    entries.reserve(m_pane->tabs().size());
    for (TabModel* tab : m_pane->tabs()) {
        const auto found = kept.find(tab);
        if (found != kept.end()) {
            entries.push_back(found->second);
            // A matched entry is erased from the map, so what is left afterwards belongs to closed
            // tabs.
            kept.erase(found);
        } else {
            entries.push_back(makeEntry(tab));
        }
    }
    // Later, not now: the click that got us here may come from an entry's
    // own close button.
    for (const auto& [tab, entry] : kept)
        gone.push_back(entry);
    for (TabEntry* entry : gone) {
        // Hidden and taken out of the layout now, so it vanishes at once although deletion waits
        // for the event loop.
        entry->hide();
        m_layout->removeWidget(entry);
        entry->deleteLater();
    }
    // Close buttons show only while the pane has two or more tabs; a lone tab cannot be closed
    // from the strip.
    const bool closable = entries.size() >= 2;
    for (int index = 0; index < static_cast<int>(entries.size()); ++index) {
        TabEntry* entry = entries[static_cast<std::size_t>(index)];
        entry->setClosable(closable);
        // Only entries out of place are moved; a new entry is not in the layout yet, so indexOf
        // gives -1, the removal does nothing and the insert places it.
        if (m_layout->indexOf(entry) != index) {
            m_layout->removeWidget(entry);
            m_layout->insertWidget(index, entry);
        }
    }
    m_entries = std::move(entries);
    // Restyles the entries and brings the active one into view after the order change.
    updateActive();
}

TabEntry* TabStrip::makeEntry(TabModel* tab)
{
    auto* entry = new TabEntry(tab, m_row);
    // A default QFont means no title font was set, and the entry then paints in its own font().
    if (m_font != QFont())
        entry->setTitleFont(m_font);
    // The connections capture the tab's id, and the pane model is addressed by that id.
    const QUuid id = tab->id();
    connect(entry, &TabEntry::clicked, this, [this, id] {
        // A click makes the tab active in its pane and makes this pane the workspace's active one.
        m_pane->setActiveTabID(id);
        m_workspace->setActivePaneID(m_pane->id());
    });
    // Closing goes through the pane model; the entry itself is removed by the rebuild that follows
    // tabsChanged.
    connect(entry->closeButton(), &QToolButton::clicked, this, [this, id] { m_pane->closeTab(id); });
    return entry;
}

void TabStrip::updateActive()
{
    const TabModel* active = m_pane->activeTab();
    // Compared for every update, so a change of the workspace's active pane restyles all entries.
    const bool paneActive = m_workspace->activePaneID() == m_pane->id();
    for (TabEntry* entry : m_entries)
        entry->setActive(entry->tab() == active, paneActive);
    // New entries have their places once the row is laid out.
    m_layout->activate();
    // Once the layout has run, entry positions are current and the active one can be scrolled into
    // view.
    keepActiveInView();
}

}  // namespace corvane
