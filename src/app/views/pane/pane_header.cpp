/*
 * Builds the toolbar above a pane: back, forward and up buttons, the tab strip taking the spare
 * width, filter, hidden-files, new-folder and new-file buttons, three view-mode toggles and a
 * terminal button. At first the buttons act directly on the active tab, the settings and the
 * new-item controller; setCommands reroutes the listed buttons through CommandActions.
 * followActiveTab moves the tab-signal connections to each newly active tab. updateButtons
 * recomputes enabled and checked states, icons and texts from the tab and the settings. paintEvent
 * marks the active pane with a coloured band.
 */
#include "app/views/pane/pane_header.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include "app/models/actions/new_item_controller.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/commands/command_actions.h"
#include "app/views/support/symbol_icon.h"
#include "app/views/pane/tab_strip.h"

namespace corvane {

PaneHeader::PaneHeader(WorkspaceModel* workspace, PaneModel* pane, AppSettings* settings,
                       NewItemController* newItems, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_pane(pane), m_settings(settings), m_newItems(newItems),
      m_back(makeButton()), m_forward(makeButton()),
      m_up(makeButton()), m_strip(new TabStrip(workspace, pane, this)),
      m_filter(makeButton()), m_hidden(makeButton()), m_newFolder(makeButton()), m_newFile(makeButton()),
      m_viewModes{makeButton(), makeButton(), makeButton()}, m_terminal(makeButton())
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(10);
    // Each group is a tight row with 2 px spacing, while the groups themselves are 10 px apart.
    auto group = [layout](std::initializer_list<QWidget*> widgets) {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        for (QWidget* widget : widgets)
            row->addWidget(widget);
        layout->addLayout(row);
    };
    group({m_back, m_forward, m_up});
    // The strip takes the width the buttons leave and scrolls its tabs in it.
    m_strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Stretch 1 gives the strip all the width the button groups leave.
    layout->addWidget(m_strip, 1);
    group({m_filter, m_hidden, m_newFolder, m_newFile});
    group({m_viewModes[0], m_viewModes[1], m_viewModes[2]});
    group({m_terminal});

    const QColor accent = Theme::standardDark().accent;
    SymbolIcon::apply(m_back, QStringLiteral("chevron.left"), accent);
    SymbolIcon::apply(m_forward, QStringLiteral("chevron.right"), accent);
    SymbolIcon::apply(m_up, QStringLiteral("chevron.up"), accent);
    SymbolIcon::apply(m_filter, QStringLiteral("line.3.horizontal.decrease.circle"), accent);
    SymbolIcon::apply(m_newFolder, QStringLiteral("folder.badge.plus"), accent);
    SymbolIcon::apply(m_newFile, QStringLiteral("doc.badge.plus"), accent);
    SymbolIcon::apply(m_terminal, QStringLiteral("terminal"), accent);
    m_filter->setCheckable(true);

    connect(m_back, &QToolButton::clicked, this, [this] { m_pane->activeTab()->goBack(); });
    connect(m_forward, &QToolButton::clicked, this, [this] { m_pane->activeTab()->goForward(); });
    connect(m_up, &QToolButton::clicked, this, [this] {
        TabModel* tab = m_pane->activeTab();
        tab->navigate(tab->currentDirectory().parent_path());
    });
    // Only the setting changes here; the button's icon and text follow through showHiddenChanged.
    connect(m_hidden, &QToolButton::clicked, this, [this] { m_settings->setShowHidden(!m_settings->showHidden()); });
    connect(m_newFolder, &QToolButton::clicked, this, [this] { m_newItems->setNewFolderPresented(true); });
    connect(m_newFile, &QToolButton::clicked, this, [this] { m_newItems->setNewFilePresented(true); });
    for (ViewMode mode : allViewModes) {
        viewModeButton(mode)->setCheckable(true);
        // The mode is captured by value, so each button sets its own mode.
        connect(viewModeButton(mode), &QToolButton::clicked, this, [this, mode] { showViewMode(mode); });
    }

    // Repaints when the active pane changes, so the active band appears or goes.
    connect(workspace, &WorkspaceModel::activePaneIDChanged, this, qOverload<>(&QWidget::update));
    connect(pane, &PaneModel::activeTabIDChanged, this, &PaneHeader::followActiveTab);
    // A change in the tab list can also change the active tab, so it re-follows too.
    connect(pane, &PaneModel::tabsChanged, this, &PaneHeader::followActiveTab);
    connect(settings, &AppSettings::showHiddenChanged, this, &PaneHeader::updateButtons);
    connect(settings, &AppSettings::uiFontChanged, this, [this] { m_strip->setTitleFont(m_settings->uiFont()); });
    m_strip->setTitleFont(settings->uiFont());
    // m_tab must be set before relabel(), because updateButtons does nothing without a tab.
    followActiveTab();
    relabel();
}

void PaneHeader::setCommands(CommandActions* commands)
{
    // The hidden-files button is not listed, so it keeps its direct handler.
    const std::pair<QToolButton*, CommandId> buttons[] = {
        {m_back, CommandId::goBack},         {m_forward, CommandId::goForward}, {m_up, CommandId::goUp},
        {m_newFolder, CommandId::newFolder}, {m_newFile, CommandId::newFile}, {m_filter, CommandId::toggleFilter},
        {m_terminal, CommandId::openTerminal},
        {viewModeButton(ViewMode::list), CommandId::viewAsList},
        {viewModeButton(ViewMode::column), CommandId::viewAsColumns},
        {viewModeButton(ViewMode::icons), CommandId::viewAsIcons},
    };
    for (const auto& [button, id] : buttons) {
        // Removes every clicked handler with this header as receiver, so a listed button no longer
        // acts directly as well as through the command.
        disconnect(button, &QToolButton::clicked, this, nullptr);
        connect(button, &QToolButton::clicked, commands, [commands, id] { commands->trigger(id); });
        // A checkable button clicked while checked unchecks itself; the tab decides.
        connect(button, &QToolButton::clicked, this, &PaneHeader::updateButtons);
    }
}

QToolButton* PaneHeader::makeButton()
{
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    // Clicking a button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void PaneHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

void PaneHeader::relabel()
{
    const Localization loc = currentLocalization();
    m_back->setAccessibleName(loc.text(L10nKey::goBack));
    m_forward->setAccessibleName(loc.text(L10nKey::goForward));
    m_up->setAccessibleName(loc.text(L10nKey::goUp));
    m_newFolder->setAccessibleName(loc.text(L10nKey::newFolderTitle));
    m_newFile->setAccessibleName(loc.text(L10nKey::newFileTitle));
    m_terminal->setAccessibleName(loc.text(L10nKey::openInTerminal));
    updateButtons();
}

void PaneHeader::followActiveTab()
{
    TabModel* tab = m_pane->activeTab();
    if (tab != m_tab) {
        // Deleting the context object drops every connection to the previous tab in one step.
        delete m_tabContext;
        m_tabContext = new QObject(this);
        m_tab = tab;
        // History, view mode and filter state all feed the buttons, so each of them triggers a
        // refresh.
        for (auto signal : {&TabModel::historyChanged, &TabModel::viewModeChanged, &TabModel::filterActiveChanged})
            connect(tab, signal, m_tabContext, [this] { updateButtons(); });
    }
    updateButtons();
}

void PaneHeader::updateButtons()
{
    // Nothing to show until a tab is followed.
    if (!m_tab)
        return;
    const Localization loc = currentLocalization();
    const QColor accent = Theme::standardDark().accent;
    // True for both list and icon views; only the column view disables the filter.
    const bool list = m_tab->viewMode() != ViewMode::column;
    m_back->setEnabled(m_tab->history().canGoBack());
    // Both creation buttons share one condition.
    m_newFolder->setEnabled(m_newItems->canCreate());
    m_newFile->setEnabled(m_newItems->canCreate());
    m_forward->setEnabled(m_tab->history().canGoForward());

    m_filter->setEnabled(list);
    m_filter->setChecked(m_tab->filterActive());
    const QString filterText = loc.text(list ? L10nKey::filterPlaceholder : L10nKey::filterOnlyInListView);
    m_filter->setToolTip(filterText);
    m_filter->setAccessibleName(loc.text(L10nKey::filterPlaceholder));
    // When disabled, the description says the filter works only in list view.
    m_filter->setAccessibleDescription(list ? QString() : filterText);

    // The hidden-files and view-mode buttons name what they will do.
    const bool shown = m_settings->showHidden();
    SymbolIcon::apply(m_hidden, shown ? QStringLiteral("eye") : QStringLiteral("eye.slash"), accent);
    const QString hiddenText = loc.text(shown ? L10nKey::showHiddenHide : L10nKey::showHiddenShow);
    m_hidden->setToolTip(hiddenText);
    m_hidden->setAccessibleName(hiddenText);

    struct ModeLook { ViewMode mode; const char* symbol; L10nKey text; };
    const ModeLook looks[] = {{ViewMode::list, "list.bullet", L10nKey::viewModeList},
                              {ViewMode::column, "rectangle.split.3x1", L10nKey::viewModeColumn},
                              {ViewMode::icons, "square.grid.2x2", L10nKey::viewModeIcons}};
    for (const ModeLook& look : looks) {
        QToolButton* button = viewModeButton(look.mode);
        SymbolIcon::apply(button, QString::fromLatin1(look.symbol), accent);
        button->setToolTip(loc.text(look.text));
        button->setAccessibleName(loc.text(look.text));
        // Exactly the button for the tab's current mode is checked.
        button->setChecked(m_tab->viewMode() == look.mode);
    }
}

void PaneHeader::showViewMode(ViewMode mode)
{
    m_pane->activeTab()->setViewMode(mode);
    updateButtons();  // a click on the checked button must leave it checked
}

QColor PaneHeader::activePaneMark(const QPalette& palette)
{
    QColor mark = palette.color(QPalette::Highlight);
    // Forced fully opaque, so a translucent highlight colour still gives a solid band.
    mark.setAlpha(255);
    return mark;
}

void PaneHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Every header gets the secondary background; only the active pane's header gets the band on
    // top of it.
    painter.fillRect(rect(), Theme::standardDark().secondaryBackground);
    // The active pane's header carries a band of the highlight colour along
    // its top, so which pane the keys act from is plain in either palette.
    if (m_workspace->activePaneID() == m_pane->id())
        painter.fillRect(QRect(0, 0, width(), activeBandHeight), activePaneMark(palette()));
}

}  // namespace corvane
