#include "app/views/trash/trash_view.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/models/jobs/job_presentation.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/trash/trash_item_model.h"
#include "app/models/settings/theme.h"
#include "app/views/sheets/conflict_prompt.h"
#include "app/views/support/symbol_icon.h"
#include "core/text/text_format.h"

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
    m_proxy->setSortRole(TrashItemModel::SortRole);
    m_proxy->setFilterKeyColumn(TrashItemModel::name);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_table->setModel(m_proxy);
    m_table->setSortingEnabled(true);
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
    connect(m_trash, &TrashModel::errorMessageChanged, this, [this] {
        if (const auto message = m_trash->errorMessage()) {
            const QString text = *message;
            m_trash->clearErrorMessage();
            showError(text);
        }
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (selectedItems().empty())
            return;
        const Localization tr = currentLocalization();
        auto* menu = new QMenu(this);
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
        if (const auto* item = m_model->item(m_proxy->mapToSource(index).row()))
            items.push_back(*item);
    }
    return items;
}

void TrashView::restoreSelection()
{
    auto items = selectedItems();
    if (items.empty())
        return;
    TrashModel::findConflicts(this, std::move(items), [this](std::vector<TrashModel::Item> items,
                                                             std::vector<ConflictQuestion> taken) {
        askFrom(std::make_shared<Restoring>(Restoring{std::move(items), std::move(taken), {}}), 0);
    });
}

void TrashView::askFrom(std::shared_ptr<Restoring> restoring, std::size_t next)
{
    if (next == restoring->taken.size()) {
        m_trash->restore(std::move(restoring->items), std::move(restoring->answers));
        return;
    }
    askConflict(restoring->taken[next], [this, restoring, next](std::optional<ConflictAnswer> answer) {
        if (!answer)
            return;
        const std::size_t last = answer->applyToAll ? restoring->taken.size() : next + 1;
        for (std::size_t i = next; i < last; ++i)
            restoring->answers[restoring->taken[i].source.url] = answer->resolution;
        askFrom(restoring, last);
    });
}

void TrashView::deleteSelection() { deleteItems(selectedItems()); }

void TrashView::emptyTrash() { deleteItems(m_trash->items()); }

bool TrashView::selectionSizesKnown() const
{
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        const auto* item = m_model->item(m_proxy->mapToSource(index).row());
        if (item && !item->sizeKnown)
            return false;
    }
    return true;
}

void TrashView::deleteItems(std::vector<TrashModel::Item> items)
{
    // The question states the total size: it waits until that is known.
    const auto unknown = [](const TrashModel::Item& item) { return !item.sizeKnown; };
    if (items.empty() || std::any_of(items.begin(), items.end(), unknown))
        return;
    std::int64_t bytes = 0;
    for (const auto& item : items)
        bytes += item.size;
    const int count = static_cast<int>(items.size());
    QPointer<TrashView> self = this;
    confirmDelete(count, bytes, [self, items = std::move(items)](bool confirmed) mutable {
        if (confirmed && self)
            self->m_trash->erase(std::move(items));
    });
}

void TrashView::confirmDelete(int count, std::int64_t bytes, DeleteAnswered answered)
{
    const Localization tr = currentLocalization();
    const QString size = formatFileSize(bytes);
    auto* box = new QMessageBox(QMessageBox::Warning, tr.text(L10nKey::deletePermanently),
                                count == 1 ? tr.format(L10nKey::deleteConfirmOneFormat, size)
                                           : tr.format(L10nKey::deleteConfirmFormat, count, size),
                                QMessageBox::NoButton, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(tr.text(L10nKey::deleteCannotUndo));
    QPushButton* confirm = box->addButton(tr.text(L10nKey::deletePermanently), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(tr.text(L10nKey::cancel), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    // Closing the window deletes nothing, as Cancel.
    connect(box, &QDialog::finished, this,
            [box, confirm, answered = std::move(answered)] { answered(box->clickedButton() == confirm); });
    box->open();
}

void TrashView::askConflict(const ConflictQuestion& question, ConflictAnswered answered)
{
    auto* prompt = new ConflictPrompt(window(), question);
    // Whichever way the dialog ends, the answer is given once.
    auto reply = std::make_shared<ConflictAnswered>(std::move(answered));
    auto answer = [reply](std::optional<ConflictAnswer> given) {
        if (const ConflictAnswered once = std::exchange(*reply, nullptr))
            once(given);
    };
    connect(prompt, &ConflictPrompt::chosen, this, [prompt, answer](ConflictResolution resolution) {
        const ConflictAnswer given{resolution, prompt->applyToAll()};
        prompt->accept();
        answer(given);
    });
    connect(prompt, &ConflictPrompt::cancelled, this, [prompt, answer] {
        prompt->accept();
        answer(std::nullopt);
    });
    // Escape is the Skip answer (for the rest too when "apply to all" is
    // ticked); closing the window answers nothing, so nothing is restored.
    connect(prompt, &QDialog::rejected, this, [prompt, answer] {
        answer(prompt->closedByWindow()
                   ? std::nullopt
                   : std::optional(ConflictAnswer{ConflictResolution::skip, prompt->applyToAll()}));
    });
    connect(prompt, &QDialog::finished, prompt, &QObject::deleteLater);
    prompt->open();
}

void TrashView::showError(const QString& message)
{
    auto* box = new QMessageBox(QMessageBox::Warning, currentLocalization().text(L10nKey::errorTitle), message,
                                QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void TrashView::updateState()
{
    const Localization tr = currentLocalization();
    const bool running = m_trash->progress().has_value();
    const bool hasSelection = m_table->selectionModel()->hasSelection();
    m_restore->setEnabled(hasSelection && !running);
    m_delete->setEnabled(hasSelection && !running && selectionSizesKnown());
    m_empty->setEnabled(!m_trash->isEmpty() && !running && m_trash->sizesKnown());
    m_table->setVisible(!m_trash->isEmpty());
    m_emptyState->setVisible(m_trash->isEmpty() && !m_trash->isLoading());
    m_progress->setVisible(running);
    m_cancel->setVisible(running);
    if (running) {
        const L10nKey format = m_trash->operation() == TrashModel::Operation::erase ? L10nKey::deletingProgressFormat
                                                                                    : L10nKey::restoringProgressFormat;
        const JobPresentation shown = presentJob(*m_trash->progress(), tr, format);
        m_progress->setRange(0, shown.busy ? 0 : 1000);
        m_progress->setValue(shown.permille());
        m_progress->setFormat(shown.text);
        m_progress->setAccessibleName(shown.text);
    }
}

void TrashView::relabel()
{
    const Localization tr = currentLocalization();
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
