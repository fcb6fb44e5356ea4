#include "app/views/pane/pane_view.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/models/actions/new_item_controller.h"
#include "app/models/actions/pane_actions.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/pane/pane_header.h"
#include "app/views/pane/placeholder_list_view.h"
#include "app/views/pane/status_bar_view.h"
#include "app/views/path_bar/path_bar_view.h"
#include "app/views/sheets/new_item_sheet.h"

namespace corvane {

namespace {

QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Theme::standardDark().divider);
    line->setPalette(colours);
    return line;
}

}  // namespace

PaneView::PaneView(WorkspaceModel* workspace, PaneModel* pane, AppSettings* settings,
                   LocalizationProvider* localization, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_pane(pane), m_settings(settings), m_localization(localization),
      m_actions(new PaneActions(workspace, pane, settings, this)),
      m_newItems(new NewItemController(pane, workspace->undo(), this)),
      m_header(new PaneHeader(workspace, pane, settings, m_newItems, this)), m_pathBar(new PathBarView(this)),
      m_content(new QStackedWidget(this)), m_list(new PlaceholderListView(m_content)),
      m_statusBar(new StatusBarView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_pathBar);
    layout->addWidget(divider(this));
    layout->addWidget(m_content, 1);
    layout->addWidget(divider(this));
    layout->addWidget(m_statusBar);
    // Both view modes show the list until the column browser exists.
    m_content->addWidget(m_list);

    connect(m_list, &PlaceholderListView::activated, this, &PaneView::activate);
    connect(m_actions, &PaneActions::newFolderRequested, m_newItems,
            [this] { m_newItems->setNewFolderPresented(true); });
    connect(m_actions, &PaneActions::newFileRequested, m_newItems, [this] { m_newItems->setNewFilePresented(true); });
    connect(m_newItems, &NewItemController::newFolderPresentedChanged, this, [this] { showNewItemSheet(true); });
    connect(m_newItems, &NewItemController::newFilePresentedChanged, this, [this] { showNewItemSheet(false); });
    connect(m_newItems, &NewItemController::errorMessageChanged, this, &PaneView::showError);

    connect(pane, &PaneModel::activeTabIDChanged, this, &PaneView::followActiveTab);
    connect(pane, &PaneModel::tabsChanged, this, &PaneView::followActiveTab);
    connect(workspace, &WorkspaceModel::activePaneIDChanged, this, qOverload<>(&QWidget::update));
    connect(settings, &AppSettings::uiFontChanged, this, [this] { m_pathBar->setUiFont(m_settings->uiFont()); });
    m_pathBar->setUiFont(settings->uiFont());
    connect(localization, &LocalizationProvider::localizationChanged, this, &PaneView::relabel);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isAncestorOf(now))
            activate();
    });
    qApp->installEventFilter(this);

    followActiveTab();
    relabel();
}

PaneView::~PaneView() = default;

QWidget* PaneView::overlayArea() const { return m_content; }

bool PaneView::isActivePane() const { return m_workspace->activePaneID() == m_pane->id(); }

void PaneView::activate() { m_workspace->setActivePaneID(m_pane->id()); }

void PaneView::editPath()
{
    activate();
    m_pathBar->editPath();
}

void PaneView::followActiveTab()
{
    TabModel* tab = m_pane->activeTab();
    if (tab == m_tab)
        return;
    m_tab = tab;
    m_pathBar->setTab(tab);
    m_list->setTab(tab);
    m_statusBar->setTab(tab);
}

void PaneView::relabel()
{
    const Localization& loc = m_localization->current();
    m_header->setLocalization(loc);
    m_pathBar->setLocalization(loc);
    m_statusBar->setLocalization(loc);
    m_list->setHeaderTitles(
        {loc.text(L10nKey::columnName), loc.text(L10nKey::columnSize), loc.text(L10nKey::columnModified)});
    for (NewItemSheet* sheet : {m_newFolderSheet, m_newFileSheet})
        if (sheet)
            sheet->setLocalization(loc);
    if (m_errorAlert) {
        m_errorAlert->setWindowTitle(loc.text(L10nKey::errorTitle));
        if (!m_errorAlert->buttons().isEmpty())
            m_errorAlert->buttons().first()->setText(loc.text(L10nKey::ok));
    }
}

void PaneView::showNewItemSheet(bool folder)
{
    NewItemSheet*& sheet = folder ? m_newFolderSheet : m_newFileSheet;
    const bool presented = folder ? m_newItems->newFolderPresented() : m_newItems->newFilePresented();
    if (sheet || !presented)
        return;  // an existing sheet follows the controller by itself
    sheet = new NewItemSheet(m_newItems, folder ? NewItemSheet::Kind::folder : NewItemSheet::Kind::file, this);
    sheet->setLocalization(m_localization->current());
}

void PaneView::showError()
{
    const auto& message = m_newItems->errorMessage();
    if (!message) {
        if (m_errorAlert && m_errorAlert->isVisible())
            m_errorAlert->done(0);
        return;
    }
    if (!m_errorAlert) {
        m_errorAlert = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::NoButton, this);
        m_errorAlert->setWindowModality(Qt::WindowModal);
        m_errorAlert->addButton(m_localization->current().text(L10nKey::ok), QMessageBox::RejectRole);
        connect(m_errorAlert, &QMessageBox::finished, m_newItems, [this] { m_newItems->setErrorMessage(std::nullopt); });
        relabel();
    }
    m_errorAlert->setText(*message);
    if (!m_errorAlert->isVisible())
        m_errorAlert->open();
}

void PaneView::paintEvent(QPaintEvent*)
{
    if (!isActivePane())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Theme::standardDark().activePaneTint);
}

bool PaneView::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // A click anywhere in the pane, even on a control that takes no focus,
    // makes it the active pane.
    if (event->type() == QEvent::MouseButtonPress && (widget == this || isAncestorOf(widget)))
        activate();
    // Ctrl+L belongs to the active pane wherever the focus is in its window.
    // Both panes would hold the same key as a QShortcut, which Qt treats as
    // ambiguous even while one of them is disabled.
    if (event->type() == QEvent::KeyPress && isActivePane() && widget->window() == window()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_L && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            editPath();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
