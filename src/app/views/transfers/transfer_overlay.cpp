/*
 * Floats a panel of per-job progress rows at the bottom of a pane's area, following PaneActions'
 * transfer list and JobsModel's per-job updates. syncRows adds and drops rows so they match the
 * transfer list. Each new row starts hidden, and a single-shot timer marks it due after showDelay;
 * only then does updateRow show it. Every path that can change which rows are visible ends in
 * place(), which hides the overlay when no row is visible, and otherwise sizes it and centres it
 * just above the area's bottom edge. An event filter on the area places it again on each resize.
 */
#include "app/views/transfers/transfer_overlay.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/models/actions/pane_actions.h"
#include "app/models/jobs/job_presentation.h"
#include "app/models/jobs/jobs_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/models/settings/error_messages.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "core/text/text_format.h"

namespace corvane {

// m_jobs is taken from the workspace once and kept for the overlay's life.
TransferOverlay::TransferOverlay(PaneActions* actions, QWidget* area)
    : QFrame(area), m_actions(actions), m_jobs(actions->workspace()->jobs()), m_area(area),
      m_showAll(new QPushButton(this)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(12, 8, 12, 8);
    m_layout->setSpacing(6);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(currentLocalization().text(L10nKey::transfersTitle));
    // Watching the area lets place() follow its resizes, since the overlay is a floating child and
    // not in any layout.
    area->installEventFilter(this);
    connect(actions, &PaneActions::transfersChanged, this, &TransferOverlay::syncRows);
    connect(m_jobs, &JobsModel::entryChanged, this, &TransferOverlay::jobChanged);
    connect(m_showAll, &QPushButton::clicked, this, &TransferOverlay::showTransfersRequested);
    // The Show Transfers button is added first and stays last, because addRow inserts each row at
    // count() - 1, just before it.
    m_layout->addWidget(m_showAll, 0, Qt::AlignRight);
    relabel();
    // Builds rows for transfers already under way when the overlay is made; those rows also wait
    // showDelay before they show.
    syncRows();
}

void TransferOverlay::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QFrame::changeEvent(event);
}

// The rows are parts of the overlay, not widgets of their own: their texts
// are relabelled here.
void TransferOverlay::relabel()
{
    const Localization loc = currentLocalization();
    setAccessibleName(loc.text(L10nKey::transfersTitle));
    m_showAll->setText(loc.text(L10nKey::showTransfers));
    m_showAll->setAccessibleName(loc.text(L10nKey::showTransfers));
    for (Row& row : m_rows)
        updateRow(row);
}

int TransferOverlay::visibleRowCount() const
{
    int count = 0;
    for (const Row& row : m_rows)
        count += row.widget->isVisibleTo(this) ? 1 : 0;
    return count;
}

void TransferOverlay::syncRows()
{
    // New rows are appended in the order of this list, and kept rows never move, so rows stay
    // oldest first.
    const std::vector<std::uint64_t>& jobs = m_actions->transfers();
    // Drop the rows of jobs that ended.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (std::find(jobs.begin(), jobs.end(), it->job) == jobs.end()) {
            // Deleting the row's widget also destroys the context of its pending timer, so rowDue
            // never runs for a job that ended within showDelay.
            delete it->widget;
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    for (std::uint64_t job : jobs) {
        const bool known = std::any_of(m_rows.begin(), m_rows.end(), [job](const Row& r) { return r.job == job; });
        if (!known)
            addRow(job);
    }
    // Runs after both passes, since dropping rows may leave none visible and adding rows may
    // change the size.
    place();
}

void TransferOverlay::addRow(std::uint64_t job)
{
    Row row;
    row.job = job;
    row.widget = new QWidget(this);
    // Hidden until rowDue sets due. updateRow sets visibility from due, so progress updates that
    // arrive earlier keep the row hidden.
    row.widget->hide();
    row.bar = new QProgressBar(row.widget);
    row.bar->setFixedWidth(120);
    row.bar->setTextVisible(false);
    row.label = new QLabel(row.widget);
    row.cancel = new QPushButton(row.widget);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(row.bar);
    line->addWidget(row.label, 1);
    line->addWidget(row.cancel);
    // Inserting at count() - 1 places the row above the Show Transfers button.
    m_layout->insertWidget(m_layout->count() - 1, row.widget);
    // Captures the job id rather than a Row reference, because m_rows is a vector whose elements
    // move on insert and erase.
    connect(row.cancel, &QPushButton::clicked, this, [this, job] { m_actions->cancelTransfer(job); });
    // The row's widget carries the timer, so a job that ends first takes it along.
    QTimer::singleShot(showDelay, row.widget, [this, job] { rowDue(job); });
    m_rows.push_back(row);
    // Refreshes the copy stored in m_rows; the widget pointers are the same as the local's.
    updateRow(m_rows.back());
}

void TransferOverlay::jobChanged(std::uint64_t job)
{
    for (Row& row : m_rows)
        if (row.job == job)
            updateRow(row);
    // Placed again because a longer or shorter label changes the overlay's size hint.
    place();
}

void TransferOverlay::rowDue(std::uint64_t job)
{
    for (Row& row : m_rows) {
        if (row.job == job) {
            // Finds the row by id at the moment the timer fires; a row dropped earlier took the
            // timer with it.
            row.due = true;
            updateRow(row);
        }
    }
    place();
}

void TransferOverlay::updateRow(Row& row)
{
    const JobsModel::Entry* entry = m_jobs->find(row.job);
    if (entry == nullptr)
        return;
    // Works on a copy, so the fill-in below changes only what is shown, not the model's snapshot.
    JobProgress p = entry->snapshot.progress;
    // A job that has not started yet is told by what it was given.
    if (p.itemsTotal == 0 && !entry->sources.empty()) {
        p.itemsTotal = int(entry->sources.size());
        p.currentItem = entry->sources.front();
    }
    const Localization loc = currentLocalization();
    const JobPresentation shown = presentJob(p, loc);
    // A 0..0 range makes QProgressBar draw a busy indicator; otherwise the value is in permille, 0
    // to 1000.
    row.bar->setRange(0, shown.busy ? 0 : 1000);
    row.bar->setValue(shown.permille());
    QString text = shown.text;
    if (!p.currentItem.empty())
        text = loc.format(L10nKey::quotedNameFormat, itemNameForMessage(p.currentItem)) + QStringLiteral(" · ") + text;
    row.label->setText(text);
    row.bar->setAccessibleName(text);
    row.cancel->setText(loc.text(L10nKey::cancel));
    row.cancel->setAccessibleName(loc.text(L10nKey::cancel));
    // Visibility is decided only by due, so relabelling or updating a row never shows it early.
    row.widget->setVisible(row.due);
}

void TransferOverlay::place()
{
    const bool any = visibleRowCount() > 0;
    setVisible(any);
    if (!any)
        return;
    // adjustSize first, so the size hint reflects the current rows. The size is then bounded by
    // the area so the overlay never reaches past it.
    adjustSize();
    const QSize size = sizeHint().boundedTo(m_area->size());
    // Centred horizontally and 12 px above the bottom edge. For an 800×600 area and a 300×80
    // overlay, it moves to (250, 508).
    move((m_area->width() - size.width()) / 2, m_area->height() - size.height() - 12);
    resize(size);
    // Raised so it stays above siblings created after it.
    raise();
}

bool TransferOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area && event->type() == QEvent::Resize)
        place();
    // Always passes the event on, so the area still handles its own resize.
    return QFrame::eventFilter(watched, event);
}

void TransferOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Theme::standardDark().divider);
    painter.setBrush(Theme::standardDark().secondaryBackground);
    // A half-pixel inset puts the 1-pixel antialiased outline inside the widget's rect, with
    // corners of radius 8.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace corvane
