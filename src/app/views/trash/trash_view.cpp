/*
 * Shows the trash's items in a sortable, filterable table with Restore, Delete Permanently and
 * Empty Trash buttons, and a progress bar with Cancel while a restore or erase runs.
 * TrashItemModel wraps the TrashModel, and a QSortFilterProxyModel sorts it and filters it by
 * name. Selected rows are mapped back through the proxy to TrashModel items before they go to
 * restoreAsking or confirmErase. updateState recomputes every enabled and visible flag, and the
 * progress text, whenever the selection, the items or the progress change. relabel runs on
 * construction and on each language change, and it ends in updateState.
 */
#include "app/views/trash/trash_view.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/models/jobs/job_presentation.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/trash/trash_item_model.h"
#include "app/models/settings/theme.h"
#include "app/views/support/symbol_icon.h"

namespace corvane {

TrashView::TrashView(TrashModel* trash, QWidget* parent)
    : QWidget(parent),
      m_trash(trash),
      m_model(new TrashItemModel(trash, this)),
      m_proxy(new QSortFilterProxyModel(this)),
      m_filter(new QLineEdit(this)),
      m_restore(new QPushButton(this)),
      m_delete(new QPushButton(this)),
      m_empty(new QPushButton(this)),
      m_table(new QTableView(this)),
      m_emptyState(new QLabel(this)),
      m_progress(new QProgressBar(this)),
      m_cancel(new QPushButton(this))
{
    m_proxy->setSourceModel(m_model);
    // Sorting uses the model's SortRole data rather than the shown text.
    m_proxy->setSortRole(TrashItemModel::SortRole);
    // Only the name column is filtered, as a case-insensitive fixed substring, so typing "rep"
    // keeps "Report.pdf".
    m_proxy->setFilterKeyColumn(TrashItemModel::name);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_table->setModel(m_proxy);
    m_table->setSortingEnabled(true);
    // Opens with the most recently deleted items first.
    m_table->sortByColumn(TrashItemModel::dateDeleted, Qt::DescendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(TrashItemModel::name, QHeaderView::Stretch);
    m_table->setShowGrid(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_restore->setIcon(SymbolIcon::icon(QStringLiteral("arrow.uturn.backward"), Theme::standardDark().foreground));
    m_empty->setIcon(SymbolIcon::icon(QStringLiteral("trash"), Theme::standardDark().foreground));
    m_emptyState->setAlignment(Qt::AlignCenter);
    m_emptyState->setForegroundRole(QPalette::PlaceholderText);
    m_progress->setTextVisible(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_filter, 1);
    bar->addWidget(m_restore);
    bar->addWidget(m_delete);
    bar->addWidget(m_empty);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_table, 1);
    // The table and the empty-state label share this space. updateState shows the table while
    // there are items, and the label only for an empty trash that has finished loading.
    layout->addWidget(m_emptyState, 1);
    layout->addLayout(progressRow);

    connect(m_filter, &QLineEdit::textChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString);
    connect(m_restore, &QPushButton::clicked, this, &TrashView::restoreSelection);
    connect(m_delete, &QPushButton::clicked, this, &TrashView::deleteSelection);
    connect(m_empty, &QPushButton::clicked, this, &TrashView::emptyTrash);
    connect(m_cancel, &QPushButton::clicked, m_trash, &TrashModel::cancel);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TrashView::updateState);
    connect(m_trash, &TrashModel::itemsChanged, this, &TrashView::updateState);
    connect(m_trash, &TrashModel::progressChanged, this, &TrashView::updateState);
    // No menu appears without a selection. The menu's Delete entry copies the button's enabled
    // state, so it obeys the same conditions.
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (selectedItems().empty())
            return;
        const Localization tr = currentLocalization();
        auto* menu = new QMenu(this);
        // A new menu is made for each request, and WA_DeleteOnClose frees it once it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(tr.text(L10nKey::restore), this, &TrashView::restoreSelection);
        menu->addAction(tr.text(L10nKey::deletePermanently), this, &TrashView::deleteSelection)
            ->setEnabled(m_delete->isEnabled());
        menu->popup(m_table->viewport()->mapToGlobal(pos));
    });
    relabel();
}

std::vector<TrashModel::Item> TrashView::selectedItems() const
{
    std::vector<TrashModel::Item> items;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        // Proxy rows are sorted and filtered, so each one must be mapped to its source row. A row
        // whose item can no longer be found is left out.
        if (const auto* item = m_model->item(m_proxy->mapToSource(index).row()))
            items.push_back(*item);
    }
    return items;
}

void TrashView::restoreSelection()
{
    // An empty selection restores nothing and does not call the model.
    if (auto items = selectedItems(); !items.empty())
        m_trash->restoreAsking(std::move(items));
}

// Passes the selection on as it is, even when empty; the button is disabled while nothing is
// selected.
void TrashView::deleteSelection() { m_trash->confirmErase(selectedItems()); }

// Empty Trash hands every item to the same confirmation path as Delete Permanently.
void TrashView::emptyTrash() { m_trash->confirmErase(m_trash->items()); }

// True for an empty selection. Any selected item whose size is not known yet makes it false, which
// disables Delete.
bool TrashView::selectionSizesKnown() const
{
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        const auto* item = m_model->item(m_proxy->mapToSource(index).row());
        if (item && !item->sizeKnown)
            return false;
    }
    return true;
}

void TrashView::updateState()
{
    const Localization tr = currentLocalization();
    // An operation is running exactly while the trash model reports progress.
    const bool running = m_trash->progress().has_value();
    const bool hasSelection = m_table->selectionModel()->hasSelection();
    m_restore->setEnabled(hasSelection && !running);
    m_delete->setEnabled(hasSelection && !running && selectionSizesKnown());
    // Empty Trash also waits until the sizes of all items are known.
    m_empty->setEnabled(!m_trash->isEmpty() && !running && m_trash->sizesKnown());
    m_table->setVisible(!m_trash->isEmpty());
    // Hidden while loading, so "trash is empty" does not show before the items have arrived.
    m_emptyState->setVisible(m_trash->isEmpty() && !m_trash->isLoading());
    m_progress->setVisible(running);
    m_cancel->setVisible(running);
    if (running) {
        // The progress words follow the running operation: erase gives the deleting format, and
        // any other gives the restoring format.
        const L10nKey format = m_trash->operation() == TrashModel::Operation::erase ? L10nKey::deletingProgressFormat
                                                                                    : L10nKey::restoringProgressFormat;
        const JobPresentation shown = presentJob(*m_trash->progress(), tr, format);
        // Always a determinate range: a busy bar draws no text, and a single
        // item with no byte count would lose its "Restoring 0 of 1" words.
        m_progress->setRange(0, 1000);
        m_progress->setValue(shown.permille());
        m_progress->setFormat(shown.text);
        m_progress->setAccessibleName(shown.text);
    }
}

void TrashView::relabel()
{
    const Localization tr = currentLocalization();
    // The item model gets the new localization too, so its column texts follow the language.
    m_model->setLocalization(tr);
    m_filter->setPlaceholderText(tr.text(L10nKey::trashFilterPlaceholder));
    m_filter->setAccessibleName(tr.text(L10nKey::trashFilterPlaceholder));
    m_restore->setText(tr.text(L10nKey::restore));
    m_restore->setAccessibleName(tr.text(L10nKey::restore));
    m_delete->setText(tr.text(L10nKey::deletePermanently));
    m_delete->setAccessibleName(tr.text(L10nKey::deletePermanently));
    m_empty->setText(tr.text(L10nKey::emptyTrash));
    m_empty->setAccessibleName(tr.text(L10nKey::emptyTrash));
    m_cancel->setText(tr.text(L10nKey::cancel));
    m_cancel->setAccessibleName(tr.text(L10nKey::cancel));
    m_table->setAccessibleName(tr.text(L10nKey::trashItems));
    m_emptyState->setText(tr.text(L10nKey::trashIsEmpty));
    updateState();
}

void TrashView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

}  // namespace corvane
