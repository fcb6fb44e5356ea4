/*
 * Shows a tab as a horizontal strip of columns followed by a preview panel, all inside one scroll
 * area. setTab connects to the TabModel. In column mode, rebuild creates a ColumnBrowserModel for
 * the tab's folder. The model's signals then drive syncColumns (one ColumnWidget per chain
 * position), syncTab (the deepest selection and folder go back to the tab) and updatePreview.
 * discard drops the model with deleteLater and removes the widgets. A reveal request waits in
 * m_pendingReveal until the first column has loaded.
 */
#include "app/views/columns/column_browser_view.h"

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/models/actions/pane_actions.h"
#include "app/models/items/cut_marks.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/support/icon_cache.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/columns/column_widget.h"
#include "app/views/commands/command_actions.h"
#include "core/paths/file_uri.h"
#include "core/text/display_name.h"
#include "core/listing/layout_helpers.h"
#include "core/text/text_format.h"

namespace corvane {

namespace {

using SelectMode = ColumnBrowserModel::SelectMode;

}  // namespace

// `actions` must not be null: it is used here and throughout. The default open handler resolves
// the URL to items through the pane actions. The CutMarks object is a child of this widget and is
// shared by every column.
ColumnBrowserView::ColumnBrowserView(PaneActions* actions, QWidget* parent)
    : QWidget(parent), m_actions(actions), m_openFile([this](const Path& url) { m_actions->openFiles(m_actions->fileItems({url})); }),
      m_cutMarks(new CutMarks(actions->workspace(), this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);

    // This widget has no parent until m_scroll->setWidget takes it below.
    m_stripContent = new QWidget;
    auto* strip = new QHBoxLayout(m_stripContent);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    // The preview sits at layout position 0, with the stretch after it. Columns are later inserted
    // at their own index, which always falls before the preview, so the preview stays to the right
    // of the last column.
    m_preview = new QWidget(m_stripContent);
    m_preview->setFixedWidth(previewWidth);
    auto* previewLayout = new QVBoxLayout(m_preview);
    previewLayout->setContentsMargins(12, 16, 12, 16);
    m_previewIcon = new QLabel(m_preview);
    m_previewIcon->setFixedSize(64, 64);
    m_previewName = new QLabel(m_preview);
    m_previewName->setWordWrap(true);
    m_previewName->setTextFormat(Qt::PlainText);  // names may contain markup characters
    m_previewName->setAlignment(Qt::AlignHCenter);
    m_previewSize = new QLabel(m_preview);
    m_previewDate = new QLabel(m_preview);
    // One palette, copied from the size label, gives both secondary labels the theme's secondary
    // colour.
    QPalette secondary = m_previewSize->palette();
    secondary.setColor(QPalette::WindowText, Theme::standardDark().secondaryForeground);
    m_previewSize->setPalette(secondary);
    m_previewDate->setPalette(secondary);
    previewLayout->addWidget(m_previewIcon, 0, Qt::AlignHCenter);
    previewLayout->addWidget(m_previewName);
    previewLayout->addWidget(m_previewSize, 0, Qt::AlignHCenter);
    previewLayout->addWidget(m_previewDate, 0, Qt::AlignHCenter);
    previewLayout->addStretch(1);
    // The preview stays hidden until updatePreview gets a file from the model.
    m_preview->hide();
    strip->addWidget(m_preview);
    strip->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_stripContent);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With NoFocus on the scroll area, the keyboard focus stays on the browser, where the key
    // commands are attached.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // A growing chain changes the range after the layout has run; that is the
    // moment the new last column has its place.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &ColumnBrowserView::keepLastColumnInView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    WorkspaceModel* workspace = m_actions->workspace();
    // The browser takes the focus only when its own pane becomes the active one and it is visible.
    connect(workspace, &WorkspaceModel::activePaneIDChanged, this, [this] {
        if (m_actions->pane() && m_actions->workspace()->activePaneID() == m_actions->pane()->id() && isVisible())
            setFocus(Qt::OtherFocusReason);
    });
    // Without settings the connection is skipped, and applyUiFont falls back to a default QFont.
    if (AppSettings* settings = m_actions->settings())
        connect(settings, &AppSettings::uiFontChanged, this, &ColumnBrowserView::applyUiFont);
    // The key context is asked for through the lambda rather than fixed now, so it reflects the
    // browser's state at the time it is asked.
    m_keys = new CommandActions(ShortcutScope::view, [this] { return keyContext(); }, this);
    m_keys->attachTo(this);
    relabel();
}

ColumnBrowserView::~ColumnBrowserView() = default;

void ColumnBrowserView::changeEvent(QEvent* event)
{
    // Relabelling covers the accessible names and the key commands.
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

void ColumnBrowserView::setOpenFileHandler(std::function<void(const Path&)> handler)
{
    // The model's open callback reads m_openFile when it runs, so a handler set after rebuild
    // still takes effect. An empty handler opens nothing.
    m_openFile = std::move(handler);
}

void ColumnBrowserView::setTab(TabModel* tab)
{
    // Setting the same tab again keeps the current model and its selections.
    if (m_tab == tab)
        return;
    if (m_tab)
        m_tab->disconnect(this);
    // discard runs while m_tab is still the old tab, so the old tab's column selection and focus
    // folder are the ones cleared.
    discard();
    m_tab = tab;
    if (!tab)
        return;
    connect(tab, &TabModel::historyChanged, this, &ColumnBrowserView::followTabFolder);
    connect(tab, &TabModel::reloadCountChanged, this, [this] {
        // This is the one reload that followTabFolder marked as already covered by its fresh
        // model; it is consumed once.
        if (m_skipNextReload) {
            m_skipNextReload = false;
            return;
        }
        // If the folder is unchanged, every column reloads in place. A different folder means
        // navigation, so the chain is rebuilt.
        if (m_model && m_model->rootURL() == m_tab->currentDirectory())
            m_model->reload();
        else
            followTabFolder();
    });
    // What the tab reveals (the folder left by Up or Back, a new item) gets
    // the selection and the keyboard here too.
    connect(tab, &TabModel::revealed, this, [this](const Path& url) {
        if (m_tab->viewMode() == ViewMode::column && isVisible())
            revealItem(url);
    });
    connect(tab, &TabModel::showHiddenChanged, this, [this] {
        if (m_model)
            m_model->setShowHidden(m_tab->showHidden());
    });
    connect(tab, &TabModel::viewModeChanged, this, [this] {
        if (m_tab->viewMode() == ViewMode::column)
            rebuild();
        else
            discard();
    });
    // When the tab is destroyed, the model and the column widgets are dropped.
    connect(tab, &QObject::destroyed, this, [this] { discard(); });
    // A tab in another mode gets no model until viewModeChanged reports column mode.
    if (tab->viewMode() == ViewMode::column)
        rebuild();
}

void ColumnBrowserView::followTabFolder()
{
    if (!m_tab || m_tab->viewMode() != ViewMode::column)
        return;
    // If the root is unchanged, the existing chain and its selections are kept.
    if (m_model && m_model->rootURL() == m_tab->currentDirectory())
        return;
    rebuild();
    // The tab's own reload follows its history change; the new model has
    // just listed the folder.
    m_skipNextReload = true;
    // The flag is cleared at the next event-loop turn, so a reload arriving later is not
    // swallowed.
    QTimer::singleShot(0, this, [this] { m_skipNextReload = false; });
}

void ColumnBrowserView::rebuild()
{
    // The old model and its widgets go first, so widgets never point at two models.
    discard();
    if (!m_tab || m_tab->viewMode() != ViewMode::column)
        return;
    m_model = new ColumnBrowserModel(m_tab->currentDirectory(), m_tab->showHidden(), this);
    // Held through a QPointer so that a navigation from a model that outlives the tab does
    // nothing.
    QPointer<TabModel> tab = m_tab;
    m_model->setOnNavigate([tab](const Path& url) {
        if (tab)
            tab->navigate(url);
    });
    // Captures this and reads m_openFile when called, so a replaced handler is used.
    m_model->setOnOpenFile([this](const Path& url) {
        if (m_openFile)
            m_openFile(url);
    });
    connect(m_model, &ColumnBrowserModel::chainChanged, this, &ColumnBrowserView::syncColumns);
    connect(m_model, &ColumnBrowserModel::columnLoadingChanged, this, [this](int index) {
        if (auto* column = columnWidget(index))
            column->updateState();
        // A pending reveal waits for the first column to finish loading, so it is retried here.
        if (index == 0)
            tryReveal();
    });
    connect(m_model, &ColumnBrowserModel::columnItemsChanged, this, [this](int index) {
        if (auto* column = columnWidget(index))
            column->updateState();
        scheduleAccessibleSync();
    });
    connect(m_model, &ColumnBrowserModel::columnsChanged, this, [this] {
        syncTab();
        updatePreview();
        scheduleAccessibleSync();
    });
    connect(m_model, &ColumnBrowserModel::columnSelectionChanged, this, &ColumnBrowserView::scheduleAccessibleSync);
    connect(m_model, &ColumnBrowserModel::activeColumnIndexChanged, this,
            &ColumnBrowserView::scheduleAccessibleSync);
    // The connections are made before start, so anything start emits reaches this view. The syncs
    // after it cover a model that emitted nothing.
    m_model->start();
    syncColumns();
    syncTab();
    updatePreview();
}

void ColumnBrowserView::discard()
{
    // The cursor and the pending press refer to rows of the old model.
    m_cursor.reset();
    m_press.reset();
    if (m_model) {
        // The model may be running one of its own callbacks (opening a folder
        // navigates the tab, which rebuilds us), so it goes at the next turn.
        m_model->disconnect(this);
        m_model->deleteLater();
        m_model = nullptr;
        // The tab's column state is cleared only when a model existed, so discard without a model
        // leaves the tab untouched.
        if (m_tab) {
            m_tab->setColumnSelection({});
            m_tab->setColumnFocusDirectory(std::nullopt);
        }
    }
    // With no model, syncColumns removes every column widget and updatePreview hides the preview.
    syncColumns();
    updatePreview();
}

ColumnWidget* ColumnBrowserView::columnWidget(int index) const
{
    // Out-of-range indexes, including any index when there are no columns, give null.
    if (index < 0 || index >= columnCount())
        return nullptr;
    return m_columns[static_cast<std::size_t>(index)];
}

void ColumnBrowserView::syncColumns()
{
    // The target is the model's chain length, or zero without a model.
    const int wanted = m_model ? m_model->columnCount() : 0;
    auto* layout = static_cast<QHBoxLayout*>(m_stripContent->layout());
    bool grew = false;
    // Widgets follow chain positions. A column whose widget goes may be in the
    // middle of delivering an event to us, hence deleteLater.
    while (columnCount() > wanted || (!m_columns.empty() && !m_model)) {
        ColumnWidget* column = m_columns.back();
        m_columns.pop_back();
        layout->removeWidget(column);
        column->hide();
        column->deleteLater();
    }
    while (columnCount() < wanted) {
        const int index = columnCount();
        // Each widget keeps the chain index it was made with, so widget i always shows chain
        // column i.
        auto* column = new ColumnWidget(m_model, index, m_stripContent);
        column->rows()->setCutMarks(m_cutMarks);
        column->setFixedWidth(columnWidth);
        // The browser filters the list viewport's events, so mouse presses and drops on a column
        // reach it.
        column->list()->viewport()->installEventFilter(this);
        layout->insertWidget(index, column);
        column->show();
        m_columns.push_back(column);
        grew = true;
    }
    // Every column refreshes its loading and empty indicators, not only the new ones.
    for (ColumnWidget* column : m_columns)
        column->updateState();
    if (grew) {
        // The columns kept may show other folders in the grown chain.
        for (ColumnWidget* column : m_columns)
            column->relabel();
        applyUiFont();
        scheduleAccessibleSync();
    }
    if (grew || wanted > 0) {
        // Activating the layout first gives keepLastColumnInView up-to-date geometry to read.
        m_stripContent->layout()->activate();
        keepLastColumnInView();
    }
}

void ColumnBrowserView::keepLastColumnInView()
{
    if (m_columns.empty())
        return;
    const QWidget* last = m_columns.back();
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    // For example, with three 240-wide columns the last one's right edge is 719, so trailing is
    // 720. With a 500-wide viewport and the bar at 0, 720 > 500, so the bar moves to min(maximum,
    // 220). The strip only ever scrolls right here.
    const int trailing = last->geometry().right() + 1;
    const int width = m_scroll->viewport()->width();
    if (trailing > bar->value() + width)
        bar->setValue(std::min(bar->maximum(), trailing - width));
}

void ColumnBrowserView::syncTab()
{
    if (!m_tab || !m_model)
        return;
    // The tab always gets the deepest column's selection and folder, not the active column's.
    m_tab->setColumnSelection(m_model->deepestSelection());
    m_tab->setColumnFocusDirectory(m_model->deepestDirectory());
}

void ColumnBrowserView::updatePreview()
{
    // With no model, or no file from the model, the preview is hidden and its remembered URL is
    // cleared.
    const std::optional<FileItem> file = m_model ? m_model->deepestSelectedFile() : std::nullopt;
    if (!file) {
        m_previewUrl.reset();
        m_preview->hide();
        return;
    }
    // The text is refreshed on every call, since a reload may change the size or date of the same
    // file.
    m_previewName->setText(file->displayName());
    m_previewSize->setText(formatFileSize(file->size));
    m_previewDate->setText(formatMediumDateTime(file->modificationDate));
    // The icon is reloaded only for a new URL. A placeholder shows until the cache answers, and
    // the callback drops an icon that arrives after the preview has moved to another file.
    if (m_previewUrl != file->url()) {
        m_previewUrl = file->url();
        m_previewIcon->setPixmap(IconCache::placeholder().pixmap(64, 64));
        IconCache::shared().icon(file->url(), m_previewIcon, [this, url = file->url()](const QIcon& icon) {
            if (m_previewUrl == url)
                m_previewIcon->setPixmap(icon.pixmap(64, 64));
        });
    }
    m_preview->show();
}

void ColumnBrowserView::relabel()
{
    const Localization loc = currentLocalization();
    setAccessibleName(loc.text(L10nKey::columnBrowserName));
    m_preview->setAccessibleName(loc.text(L10nKey::columnPreviewPanel));
    if (m_keys)
        m_keys->refresh();  // the page's own commands speak the new language too
}

void ColumnBrowserView::applyUiFont()
{
    // Without settings, the default QFont is applied.
    const QFont font = m_actions->settings() ? m_actions->settings()->uiFont() : QFont();
    for (ColumnWidget* column : m_columns)
        column->setRowFont(font);
    m_previewName->setFont(font);
}

FileItemList ColumnBrowserView::activeColumnSelection() const
{
    if (!m_model)
        return {};
    // The selection comes from the active column, which may differ from the deepest column the tab
    // tracks.
    return m_model->selectedItems(m_model->activeColumnIndex());
}

void ColumnBrowserView::revealItem(const Path& url)
{
    // A newer request replaces any pending one.
    m_pendingReveal = url;
    tryReveal();
}

void ColumnBrowserView::tryReveal()
{
    if (!m_pendingReveal || !m_model)
        return;
    const Path url = *m_pendingReveal;
    // For the browser's own folder there is nothing to select, so the browser only takes the
    // focus.
    if (url == m_model->rootURL()) {
        m_pendingReveal.reset();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // Only direct children of the root can be selected in column 0. The request is kept while the
    // tab's folder matches the item's parent, because the matching model is still to come.
    if (url.parent_path() != m_model->rootURL()) {
        // The tab has moved on (or not yet arrived); wait for the next model.
        if (m_tab && m_tab->currentDirectory() != url.parent_path())
            m_pendingReveal.reset();
        return;
    }
    const auto* first = m_model->column(0);
    // The reveal waits while the first column is loading; the columnLoadingChanged handler for
    // index 0 retries it.
    if (first == nullptr || first->isLoading)
        return;
    m_pendingReveal.reset();
    m_model->select(url, 0, SelectMode::single);
    // The cursor is set to the revealed item, so keyboard moves start from it.
    m_cursor = url;
    scrollToCursor(0);
    setFocus(Qt::OtherFocusReason);
}

}  // namespace corvane
