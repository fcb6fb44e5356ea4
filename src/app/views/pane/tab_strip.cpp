#include "app/views/pane/tab_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "app/models/settings/theme.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/pane/symbol_icon.h"

namespace corvane {

TabEntry::TabEntry(TabModel* tab, QWidget* parent)
    : QAbstractButton(parent), m_tab(tab), m_title(new QLabel(this)), m_close(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_close);
    // Clicks on the title reach the entry itself.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_close->setAutoRaise(true);
    m_close->setIconSize(QSize(10, 10));
    m_close->setFocusPolicy(Qt::NoFocus);
    SymbolIcon::apply(m_close, QStringLiteral("xmark"), Theme::standardDark().secondaryForeground);
    setCheckable(false);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(tab, &TabModel::historyChanged, this, &TabEntry::updateTitle);
    updateTitle();
    setActive(false);
}

QString TabEntry::titleOf(const Path& folder)
{
    const Path name = folder.filename();
    return name.empty() ? QStringLiteral("/") : displayName(name.native());
}

QString TabEntry::title() const { return m_title->text(); }

void TabEntry::setActive(bool active)
{
    m_active = active;
    const Theme& theme = Theme::standardDark();
    QPalette colours = m_title->palette();
    colours.setColor(QPalette::WindowText, active ? theme.foreground : theme.secondaryForeground);
    m_title->setPalette(colours);
    update();
}

void TabEntry::setClosable(bool closable) { m_close->setVisible(closable); }

void TabEntry::setLocalization(const Localization& loc)
{
    m_loc = loc;
    updateTitle();
}

void TabEntry::setTitleFont(const QFont& font) { m_title->setFont(font); }

void TabEntry::updateTitle()
{
    if (!m_tab)
        return;
    const QString title = titleOf(m_tab->currentDirectory());
    m_title->setText(title);
    setText(title);  // read by accessibility tools as the entry's name
    setAccessibleName(title);
    m_close->setAccessibleName(m_loc.format(L10nKey::closeTabFormat, title));
    updateGeometry();
}

QSize TabEntry::sizeHint() const { return layout()->sizeHint(); }

void TabEntry::paintEvent(QPaintEvent*)
{
    if (!m_active)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 2, width(), 2), Theme::standardDark().accent);
}

TabStrip::TabStrip(WorkspaceModel* workspace, PaneModel* pane, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_pane(pane), m_layout(new QHBoxLayout(this)),
      m_add(new QToolButton(this))
{
    m_layout->setContentsMargins(0, 2, 0, 2);
    m_layout->setSpacing(4);
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_layout->addWidget(m_add);
    m_add->setAutoRaise(true);
    SymbolIcon::apply(m_add, QStringLiteral("plus"), Theme::standardDark().accent);
    connect(m_add, &QToolButton::clicked, this, [this] {
        const TabModel* active = m_pane->activeTab();
        m_pane->addTab(active->currentDirectory(), active->showHidden());
    });
    connect(pane, &PaneModel::tabsChanged, this, &TabStrip::rebuild);
    connect(pane, &PaneModel::activeTabIDChanged, this, &TabStrip::updateActive);
    rebuild();
    setLocalization(m_loc);
}

void TabStrip::setLocalization(const Localization& loc)
{
    m_loc = loc;
    setAccessibleName(loc.text(L10nKey::tabStrip));
    m_add->setAccessibleName(loc.text(L10nKey::newTab));
    for (TabEntry* entry : m_entries)
        entry->setLocalization(loc);
}

void TabStrip::setTitleFont(const QFont& font)
{
    m_font = font;
    for (TabEntry* entry : m_entries)
        entry->setTitleFont(font);
}

void TabStrip::rebuild()
{
    // Later, not now: the click that got us here may come from an entry's
    // own close button.
    for (TabEntry* entry : m_entries) {
        entry->hide();
        m_layout->removeWidget(entry);
        entry->deleteLater();
    }
    m_entries.clear();
    const bool closable = m_pane->tabs().size() >= 2;
    int index = 0;
    for (TabModel* tab : m_pane->tabs()) {
        auto* entry = new TabEntry(tab, this);
        entry->setLocalization(m_loc);
        if (m_font != QFont())
            entry->setTitleFont(m_font);
        entry->setClosable(closable);
        const QUuid id = tab->id();
        connect(entry, &TabEntry::clicked, this, [this, id] {
            m_pane->setActiveTabID(id);
            m_workspace->setActivePaneID(m_pane->id());
        });
        connect(entry->closeButton(), &QToolButton::clicked, this, [this, id] { m_pane->closeTab(id); });
        m_layout->insertWidget(index++, entry);
        m_entries.push_back(entry);
    }
    updateActive();
}

void TabStrip::updateActive()
{
    const TabModel* active = m_pane->activeTab();
    for (TabEntry* entry : m_entries) {
        entry->setActive(entry->tab() == active);
        if (entry->tab() == active)
            emit activeEntryChanged(entry);
    }
}

}  // namespace corvane
