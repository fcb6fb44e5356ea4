/*
 * Builds the main window from a workspace and its settings: the sidebar and a workspace view
 * holding both pane views share a splitter, a transfers panel hides below them, and a toolbar
 * carries a badge, an elided title line and the right-pane button. The constructor wires commands,
 * menus and settings signals so that changes of active pane, active tab, undo state or settings
 * refresh the menus and the title. The title follows one tab at a time: followActiveTab drops its
 * connections to the previous tab, connects to the current one, and the title model's titleChanged
 * reaches showTitle. relabel re-reads every localized text on construction, on a language change
 * and when the right-pane setting flips.
 */
#include "app/views/shell/main_window.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSplitter>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/trash/trash_model.h"
#include "app/views/sheets/question_presenter.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/window_title_model.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/commands/command_actions.h"
#include "app/views/pane/pane_header.h"
#include "app/views/pane/pane_view.h"
#include "app/views/path_bar/path_bar_view.h"
#include "app/views/support/symbol_icon.h"
#include "app/views/settings/settings_window.h"
#include "app/models/actions/pane_actions.h"
#include "app/views/sheets/transfers/recovery_prompts.h"
#include "app/views/sheets/servers/server_prompts.h"
#include "app/views/shell/menu_bar.h"
#include "app/views/shell/workspace_view.h"
#include "app/views/transfers/transfers_panel.h"
#include "app/views/sidebar/sidebar_view.h"

namespace corvane {

namespace {

// The summary line in the toolbar: one line that takes the toolbar's free
// width and is cut in the middle only when the text needs more than that.
class TitleLabel : public QLabel {
public:
    explicit TitleLabel(QWidget* parent) : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // Keeps the whole text in m_full and as the tooltip, so the full title stays reachable however
    // much is cut; the shown text is always recomputed from m_full.
    void setFullText(const QString& text)
    {
        setTextFormat(Qt::PlainText);  // names may contain markup characters
        m_full = text;
        setToolTip(text);
        updateElided();
    }
    // Small, so that a narrow window keeps the toolbar's buttons; the layout
    // gives the line all the width left over.
    QSize sizeHint() const override { return {minimumWidth(), QLabel::sizeHint().height()}; }
    // Matching sizeHint lets the layout shrink the label down to its minimum width, which the main
    // window sets to 80.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The cut text depends on the width, so every resize recomputes it from the full text.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        updateElided();
    }

private:
    // ElideMiddle keeps the start and end and replaces the middle with an ellipsis, so both ends
    // of a long title stay visible.
    void updateElided() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width())); }
    QString m_full;
};

}  // namespace

// Order matters here: the title model is connected before followActiveTab emits titles, the pane
// views exist before the workspace view and the trash model, m_commands exists before bindButton
// and the menu bar, and m_menus exists before followActiveTab refreshes it.
MainWindow::MainWindow(WorkspaceModel* workspace, AppSettings* settings, FavoritesStore* favorites, QWidget* parent)
    : QMainWindow(parent), m_workspace(workspace), m_settings(settings), m_titleModel(new WindowTitleModel(this))
{
    connect(m_titleModel, &WindowTitleModel::titleChanged, this, &MainWindow::showTitle);
    setMinimumSize(900, 500);
    resize(1280, 760);
    m_questions = new QuestionPresenter(workspace->questions(), this);
    // The workspace must supply at least two panes: index 0 becomes the left view and index 1 the
    // right.
    m_left = new PaneView(workspace, workspace->panes()[0], settings);
    m_right = new PaneView(workspace, workspace->panes()[1], settings);
    m_workspaceView = new WorkspaceView(workspace, settings, m_left, m_right);
    m_sidebar = new SidebarView(workspace, favorites, settings);
    // Server prompts, and the sidebar's server and device rows, exist only when the workspace has
    // servers; otherwise m_serverPrompts stays null, which connectToServer checks.
    if (workspace->servers()) {
        m_serverPrompts = new ServerPrompts(workspace->servers(), workspace->questions(), this);
        m_sidebar->setServers(workspace->servers(), m_serverPrompts);
        if (workspace->devices()) {
            m_sidebar->setDevices(workspace->devices());
            m_serverPrompts->follow(workspace->devices());
        }
        for (PaneView* pane : {m_left, m_right})
            connect(pane->pathBar(), &PathBarView::serverRequested, this, [this, pane](const QString& uri) {
                if (TabModel* tab = pane->pane()->activeTab())
                    m_serverPrompts->openUri(uri, tab);
            });
    }
    // One trash model, owned by the window, is shared by the sidebar and both panes.
    m_trash = new TrashModel(this, workspace->jobs(), workspace->questions());
    m_sidebar->setTrash(m_trash);
    m_left->setTrash(m_trash);
    m_right->setTrash(m_trash);
    // Neither side can collapse, and stretch goes to the workspace view, so on resize the sidebar
    // keeps its width; the initial 200 + 1080 equals the initial window width of 1280.
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_sidebar);
    split->addWidget(m_workspaceView);
    split->setCollapsible(0, false);
    split->setCollapsible(1, false);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 1080});
    // The transfers panel sits along the bottom, below both panes, while shown.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(split, 1);
    // Hidden until showTransfers; its close request only hides it again.
    m_transfers = new TransfersPanel(workspace->jobs(), central);
    m_transfers->hide();
    column->addWidget(m_transfers);
    setCentralWidget(central);

    // Untitled and fixed in place; relabel gives it its accessible name.
    auto* toolbar = addToolBar(QString());
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    m_toolbar = toolbar;
    auto* badge = new QLabel(toolbar);
    // Drawn at the screen's pixel ratio so the 16-point badge stays sharp on high-density
    // displays.
    badge->setPixmap(windowIcon().pixmap(QSize(16, 16), devicePixelRatioF()));
    auto* title = new TitleLabel(toolbar);
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    titleFont.setPointSize(12);
    title->setFont(titleFont);
    title->setMinimumWidth(80);
    m_title = title;
    m_rightPaneButton = new QToolButton(toolbar);
    SymbolIcon::apply(m_rightPaneButton, QStringLiteral("sidebar.right"), Theme::standardDark().foreground);
    toolbar->addWidget(badge);
    toolbar->addWidget(title);
    toolbar->addWidget(m_rightPaneButton);

    // The context is built by commandContext at each use, so commands always act on whatever pane
    // is active at that moment.
    m_commands = new CommandActions(ShortcutScope::window, [this] { return commandContext(); }, this);
    m_commands->attachTo(this);
    // Buttons for window commands trigger the commands' actions.
    bindButton(m_rightPaneButton, CommandId::toggleRightPane);
    // Both panes' hidden-files buttons run the same window command, so button, menu entry and
    // shortcut behave alike.
    for (PaneView* pane : {m_left, m_right})
        bindButton(pane->header()->hiddenFilesButton(), CommandId::toggleHidden);
    // The menu bar calls this function on each refresh to find the active pane's commands.
    m_menus = new MenuBar(menuBar(), m_commands, [this] { return activePaneView()->commands(); }, this);
    connect(m_transfers, &TransfersPanel::closeRequested, m_transfers, &QWidget::hide);
    for (PaneView* pane : {m_left, m_right})
        connect(pane, &PaneView::showTransfersRequested, this, &MainWindow::showTransfers);
    // Enabled states matter even with the menus closed: their shortcuts obey them.
    connect(workspace->undo(), &UndoCoordinator::canUndoChanged, m_menus, &MenuBar::refresh);
    connect(workspace->undo(), &UndoCoordinator::canRedoChanged, m_menus, &MenuBar::refresh);
    for (auto signal : {&AppSettings::rightPaneHiddenChanged, &AppSettings::showHiddenChanged,
                        &AppSettings::floatOnTopChanged})
        connect(settings, signal, m_menus, &MenuBar::refresh);
    connect(settings, &AppSettings::rightPaneHiddenChanged, this, &MainWindow::relabel);
    connect(settings, &AppSettings::floatOnTopChanged, this, &MainWindow::applyFloatOnTop);
    // Connected in this order: the title retargets to the new pane's tab before the focus follows
    // the pane.
    connect(workspace, &WorkspaceModel::activePaneIDChanged, this, &MainWindow::followActiveTab);
    connect(workspace, &WorkspaceModel::activePaneIDChanged, this, &MainWindow::followActivePaneWithFocus);
    // Switching tabs within either pane also retargets the title.
    for (PaneModel* pane : workspace->panes())
        connect(pane, &PaneModel::activeTabIDChanged, this, &MainWindow::followActiveTab);

    // Brings title and labels in line with the current state before any signal arrives.
    followActiveTab();
    relabel();
    // Set directly, without applyFloatOnTop's save-and-restore, since the window has not been
    // shown yet.
    if (settings->floatOnTop())
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// The settings window has no parent, so it is deleted here; the QPointer is null if it was already
// destroyed, and deleting null does nothing.
MainWindow::~MainWindow() { delete m_settingsWindow; }

// The job owner is looked up when a job needs one, so recovery jobs go to whichever pane is active
// then; the panel opens when jobs start waiting but is not hidden when none are left.
void MainWindow::setRecovery(RecoveryModel* recovery)
{
    m_recoveryPrompts = new RecoveryPrompts(recovery, this);
    recovery->setJobOwner([this]() -> QObject* { return activePaneView()->actions(); });
    m_transfers->setRecovery(recovery);
    connect(recovery, &RecoveryModel::waitingChanged, this, [this, recovery] {
        if (!recovery->waiting().empty())
            showTransfers();
    });
}

// Any active pane other than the right one, including none, maps to the left view.
PaneView* MainWindow::activePaneView() const
{
    PaneModel* active = m_workspace->activePane();
    return active == m_right->pane() ? m_right : m_left;
}

// With a tab, the context starts from its selection; without one, from a default context. Either
// way, the workspace, pane, actions, localization and shell fields are filled in after, so they
// are always set.
CommandContext MainWindow::commandContext()
{
    PaneView* pane = activePaneView();
    TabModel* tab = pane->pane()->activeTab();
    CommandContext context = tab ? CommandTable::contextForSelection(pane->actions(), tab, tab->selection(),
                                                                      currentLocalization())
                                 : CommandContext{};
    context.workspace = m_workspace;
    context.pane = pane->pane();
    context.actions = pane->actions();
    context.loc = currentLocalization();
    context.shell = this;
    return context;
}

// Old connections are dropped first so that a formerly active tab no longer drives the title. With
// no active pane or tab, m_titleTab is null and the title model gets null.
void MainWindow::followActiveTab()
{
    for (const auto& connection : m_titleConnections)
        disconnect(connection);
    m_titleConnections.clear();
    m_titleTab = m_workspace->activePane() ? m_workspace->activePane()->activeTab() : nullptr;
    if (m_titleTab) {
        for (auto signal : {&TabModel::selectionChanged, &TabModel::itemsChanged, &TabModel::historyChanged,
                            &TabModel::columnSelectionChanged, &TabModel::columnFocusDirectoryChanged,
                            &TabModel::viewModeChanged})
            m_titleConnections.push_back(connect(m_titleTab, signal, this, &MainWindow::updateTitle));
        // History changes also refresh the menus, since their entries read the tab's state.
        m_titleConnections.push_back(connect(m_titleTab, &TabModel::historyChanged, m_menus, &MenuBar::refresh));
    }
    updateTitle();
    m_menus->refresh();
}

void MainWindow::updateTitle()
{
    m_titleModel->update(m_titleTab, currentLocalization());
}

// An empty title gives the window the name "Corvane" but leaves the toolbar line empty; the cast
// holds because m_title is always the TitleLabel made in the constructor.
void MainWindow::showTitle(const QString& text)
{
    setWindowTitle(text.isEmpty() ? QStringLiteral("Corvane") : text);
    static_cast<TitleLabel*>(m_title)->setFullText(text);
}

void MainWindow::showTransfers()
{
    m_transfers->show();
}

void MainWindow::connectToServer()
{
    // Does nothing without servers; the active tab goes through as is, even if null.
    if (m_serverPrompts)
        m_serverPrompts->connectToServer(m_workspace->activePane()->activeTab());
}

// The tooltip names what a click will do: with the right pane hidden it reads as showing it. Ends
// by refreshing menus and title, which also read the localization.
void MainWindow::relabel()
{
    const Localization tr = currentLocalization();
    const QString paneText = tr.text(m_settings->rightPaneHidden() ? L10nKey::showRightPane : L10nKey::hideRightPane);
    m_rightPaneButton->setToolTip(paneText);
    m_rightPaneButton->setAccessibleName(paneText);
    m_toolbar->setAccessibleName(tr.text(L10nKey::toolbarAccessible));
    m_title->setAccessibleName(tr.text(L10nKey::windowTitleLabel));
    // The toolbar's own overflow button, shown when the window is too narrow.
    if (auto* more = m_toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr.text(L10nKey::toolbarMore));
    m_menus->refresh();
    updateTitle();
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    // The base handler still runs after relabel.
    QMainWindow::changeEvent(event);
}

void MainWindow::applyFloatOnTop()
{
    const bool on = m_settings->floatOnTop();
    // Leaving early when the flag already matches avoids needlessly re-creating the native window.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing the flag re-creates the native window, which hides it; put it
    // back where it was, with the focus it had.
    const QRect geometry = this->geometry();
    const bool wasVisible = isVisible();
    QWidget* focused = QApplication::focusWidget();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(geometry);
    if (wasVisible) {
        // raise and activateWindow bring it back in front with keyboard focus; the old focus
        // widget is restored only if there was one.
        show();
        raise();
        activateWindow();
        if (focused)
            focused->setFocus();
    }
}

void MainWindow::openSettings()
{
    // Created once without a parent and reused; if it gets destroyed, the QPointer resets and the
    // next call makes a new one.
    if (!m_settingsWindow)
        m_settingsWindow = new SettingsWindow(m_settings);
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void MainWindow::showAbout()
{
    const Localization tr = currentLocalization();
    QMessageBox::about(this, tr.text(L10nKey::aboutMenuItem),
                       tr.format(L10nKey::aboutFormat, QCoreApplication::applicationVersion()));
}

void MainWindow::quit() { QApplication::quit(); }

SettingsWindow* MainWindow::settingsWindow() const { return m_settingsWindow; }

void MainWindow::focusActivePane() { activePaneView()->focusContent(); }

void MainWindow::editPath() { activePaneView()->editPath(); }

void MainWindow::bindButton(QToolButton* button, CommandId id)
{
    // Removes every earlier clicked connection first, so a button bound twice still runs its
    // command only once.
    disconnect(button, &QToolButton::clicked, nullptr, nullptr);
    connect(button, &QToolButton::clicked, m_commands, [this, id] { m_commands->trigger(id); });
}

void MainWindow::followActivePaneWithFocus()
{
    // Keys that switch panes (Tab, Ctrl+Left/Right) carry the focus along;
    // a click already put it where it belongs.
    QWidget* focused = QApplication::focusWidget();
    PaneView* active = activePaneView();
    for (PaneView* pane : {m_left, m_right}) {
        // Focus moves only when it sits inside the pane that just became inactive; focus in the
        // sidebar, the toolbar or the active pane stays put.
        if (pane != active && focused && pane->isAncestorOf(focused)) {
            focusActivePane();
            return;
        }
    }
}

// Sets the Fusion style, the theme's palette and its app-wide style sheet.
void applyDarkTheme()
{
    const Theme& theme = Theme::standardDark();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
}

}  // namespace corvane
