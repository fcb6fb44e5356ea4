/*
 * Lists JobsModel's jobs in the window's transfers panel, one row each, plus a label naming the
 * interrupted jobs that RecoveryModel reports as waiting for their disk. entriesChanged drives
 * syncRows, which drops rows for jobs the model no longer finds, refreshes the rest and appends
 * rows for new jobs. entryChanged refreshes the one row concerned. updateRow rebuilds a row's
 * texts, bar, buttons and check box from the job's snapshot through titleFor and statusFor. These
 * use the cached m_loc, which relabel refreshes on a language change. The "no transfers" label
 * shows only when there are neither rows nor waiting jobs, and both syncRows and syncWaiting keep
 * it so.
 */
#include "app/views/transfers/transfers_panel.h"

#include <algorithm>

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/models/jobs/job_presentation.h"
#include "app/models/jobs/jobs_model.h"
#include "app/models/actions/recovery_model.h"
#include "app/models/settings/error_messages.h"
#include "app/models/settings/localization_provider.h"
#include "core/text/text_format.h"

namespace corvane {

namespace {

// Picks the title format for a job kind. The final return is reached only for a value outside the
// listed enumerators.
L10nKey titleKey(JobKind kind)
{
    switch (kind) {
    case JobKind::copy: return L10nKey::jobCopyFormat;
    case JobKind::move: return L10nKey::jobMoveFormat;
    case JobKind::trash: return L10nKey::jobTrashFormat;
    case JobKind::erase: return L10nKey::jobEraseFormat;
    case JobKind::extract: return L10nKey::jobExtractFormat;
    case JobKind::compress: return L10nKey::jobCompressFormat;
    case JobKind::restore: return L10nKey::jobRestoreFormat;
    case JobKind::emptyTrash: return L10nKey::jobEmptyTrash;
    case JobKind::rename: return L10nKey::jobRenameFormat;
    }
    return L10nKey::jobCopyFormat;
}

QString durationText(const Localization& loc, std::chrono::seconds remaining)
{
    // Under a minute is shown in seconds; otherwise it is rounded to the nearest minute. 89 s
    // gives (89 + 30) / 60 = 1 minute, and 90 s gives 2 minutes.
    if (remaining.count() < 60)
        return loc.format(L10nKey::secondsFormat, qint64(remaining.count()));
    return loc.format(L10nKey::minutesFormat, qint64((remaining.count() + 30) / 60));
}

}  // namespace

TransfersPanel::TransfersPanel(JobsModel* jobs, QWidget* parent)
    : QWidget(parent), m_jobs(jobs), m_loc(currentLocalization()), m_layout(new QVBoxLayout(this)),
      m_title(new QLabel(this)), m_close(new QPushButton(this)), m_empty(new QLabel(this)),
      m_waiting(new QLabel(this))
{
    m_layout->setContentsMargins(8, 6, 8, 6);
    auto* header = new QHBoxLayout;
    header->addWidget(m_title, 1);
    header->addWidget(m_close);
    m_layout->addLayout(header);
    connect(m_close, &QPushButton::clicked, this, &TransfersPanel::closeRequested);
    m_layout->addWidget(m_empty);
    m_waiting->setTextFormat(Qt::PlainText);  // names may contain markup characters
    m_waiting->setWordWrap(true);
    m_waiting->hide();
    m_layout->addWidget(m_waiting);
    // The trailing stretch keeps rows packed at the top. addRow inserts each row at count() - 1,
    // just before the stretch.
    m_layout->addStretch();
    connect(jobs, &JobsModel::entriesChanged, this, &TransfersPanel::syncRows);
    connect(jobs, &JobsModel::entryChanged, this, &TransfersPanel::jobChanged);
    relabel();
    // Builds rows for the jobs the model already holds when the panel is created.
    syncRows();
}

void TransfersPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

// The rows are parts of the panel, not widgets of their own: their texts are
// relabelled here.
void TransfersPanel::relabel()
{
    const Localization loc = currentLocalization();
    // Cached because titleFor, statusFor, updateRow and syncWaiting all read m_loc. It must be
    // updated before the rows below are refreshed.
    m_loc = loc;
    setAccessibleName(loc.text(L10nKey::transfersTitle));
    m_title->setText(loc.text(L10nKey::transfersTitle));
    m_title->setAccessibleName(m_title->text());
    m_close->setText(loc.text(L10nKey::close));
    m_close->setAccessibleName(loc.text(L10nKey::close));
    m_empty->setText(loc.text(L10nKey::noTransfers));
    m_empty->setAccessibleName(m_empty->text());
    for (Row& row : m_rows)
        updateRow(row);
    // The waiting lines are formatted with m_loc as well, so they are rebuilt in the new language.
    syncWaiting();
}

void TransfersPanel::setRecovery(RecoveryModel* recovery)
{
    m_recovery = recovery;
    // syncWaiting runs at once, so jobs already waiting are listed without waiting for the first
    // signal.
    connect(recovery, &RecoveryModel::waitingChanged, this, &TransfersPanel::syncWaiting);
    syncWaiting();
}

void TransfersPanel::syncWaiting()
{
    QStringList lines;
    if (m_recovery != nullptr)
        for (const InterruptedJob& job : m_recovery->waiting())
            lines << m_loc.format(L10nKey::recoveryWaitingFormat, RecoveryModel::describe(job, m_loc));
    m_waiting->setText(lines.join(QLatin1Char('\n')));
    m_waiting->setAccessibleName(m_waiting->text());
    m_waiting->setVisible(!lines.isEmpty());
    // Shown only when there are no job rows and no waiting lines.
    m_empty->setVisible(m_rows.empty() && lines.isEmpty());
}

void TransfersPanel::syncRows()
{
    const auto& entries = m_jobs->entries();
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        // Decides by find, so a row lives exactly as long as the model holds its job. Rows that
        // stay are refreshed on every entriesChanged as well.
        if (m_jobs->find(it->job) == nullptr) {
            delete it->widget;
            it = m_rows.erase(it);
        } else {
            updateRow(*it);
            ++it;
        }
    }
    for (const JobsModel::Entry& entry : entries) {
        const std::uint64_t id = entry.job->id();
        // Appends a row for each model entry that has none, in the model's order.
        if (std::none_of(m_rows.begin(), m_rows.end(), [id](const Row& r) { return r.job == id; }))
            addRow(id);
    }
    // Reads m_waiting's hidden state as last set by syncWaiting, so both paths apply the same
    // rule.
    m_empty->setVisible(m_rows.empty() && m_waiting->isHidden());
}

void TransfersPanel::addRow(std::uint64_t job)
{
    Row row;
    row.job = job;
    row.widget = new QWidget(this);
    row.title = new QLabel(row.widget);
    row.bar = new QProgressBar(row.widget);
    row.bar->setTextVisible(false);
    row.status = new QLabel(row.widget);
    row.skipped = new QLabel(row.widget);
    row.skipped->setWordWrap(true);
    row.pause = new QPushButton(row.widget);
    row.runNow = new QPushButton(row.widget);
    row.cancel = new QPushButton(row.widget);
    row.verify = new QCheckBox(row.widget);
    auto* text = new QVBoxLayout;
    text->addWidget(row.title);
    text->addWidget(row.bar);
    text->addWidget(row.status);
    text->addWidget(row.skipped);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->addLayout(text, 1);
    line->addWidget(row.verify, 0, Qt::AlignTop);
    for (QPushButton* button : {row.pause, row.runNow, row.cancel})
        line->addWidget(button, 0, Qt::AlignTop);
    // Inserted before the trailing stretch.
    m_layout->insertWidget(m_layout->count() - 1, row.widget);
    connect(row.pause, &QPushButton::clicked, this, [this, job] {
        const JobsModel::Entry* entry = m_jobs->find(job);
        // The state is looked up at click time. A paused job resumes, and any other state,
        // including a job already gone, is asked to pause.
        if (entry != nullptr && entry->snapshot.state == JobState::paused)
            m_jobs->resume(job);
        else
            m_jobs->pause(job);
    });
    connect(row.runNow, &QPushButton::clicked, this, [this, job] { m_jobs->runNow(job); });
    // Reaches the model only from user clicks, because updateRow blocks the box's signals while it
    // sets the box from the model.
    connect(row.verify, &QCheckBox::toggled, this, [this, job](bool on) { m_jobs->setVerifyCopies(job, on); });
    connect(row.cancel, &QPushButton::clicked, this, [this, job] {
        const JobsModel::Entry* entry = m_jobs->find(job);
        // The same button dismisses a job that is over and cancels one that is not, which matches
        // the Dismiss or Cancel text updateRow gives it.
        if (entry != nullptr && isOver(entry->snapshot.state))
            m_jobs->dismiss(job);
        else
            m_jobs->cancel(job);
    });
    m_rows.push_back(row);
    updateRow(m_rows.back());
}

void TransfersPanel::jobChanged(std::uint64_t job)
{
    for (Row& row : m_rows)
        if (row.job == job)
            updateRow(row);
}

QString TransfersPanel::titleFor(std::uint64_t job) const
{
    const JobsModel::Entry* entry = m_jobs->find(job);
    if (entry == nullptr)
        return {};
    // One source is named in quotes, for example "a.txt". Any other count uses the items format,
    // for example with 3.
    const QString what = entry->sources.size() == 1
        ? m_loc.format(L10nKey::quotedNameFormat, itemNameForMessage(entry->sources.front()))
        : m_loc.format(L10nKey::jobItemsFormat, qint64(entry->sources.size()));
    const L10nKey key = titleKey(entry->job->kind());
    // Emptying the trash has a fixed title with no arguments.
    if (key == L10nKey::jobEmptyTrash)
        return m_loc.text(key);
    // Copies and moves also name their destination as the second argument; the other kinds get
    // only the item text.
    if (key == L10nKey::jobCopyFormat || key == L10nKey::jobMoveFormat)
        return m_loc.format(key, what, itemNameForMessage(entry->destination));
    return m_loc.format(key, what);
}

QString TransfersPanel::statusFor(std::uint64_t job) const
{
    const JobsModel::Entry* entry = m_jobs->find(job);
    if (entry == nullptr)
        return {};
    const Job::Snapshot& s = entry->snapshot;
    const JobProgress& p = s.progress;
    switch (s.state) {
    case JobState::queued:
        // A queued job tells whether it waits for a disk or only for its turn.
        return m_loc.text(entry->waitingForDisk ? L10nKey::jobWaitingForDisk : L10nKey::jobQueued);
    case JobState::paused:
        return m_loc.text(L10nKey::jobPaused);
    case JobState::asking:
        return m_loc.text(L10nKey::jobAsking);
    case JobState::finished:
    case JobState::failed:
    case JobState::cancelled:
        // Jobs that are over show how many items they skipped, including 0.
        return m_loc.format(L10nKey::jobSkippedFormat, qint64(s.skipped.size()));
    case JobState::running:
        break;
    }
    QString text = presentJob(p, m_loc).text;
    // Speed and time left are appended only while both are known, since remaining is optional and
    // a zero speed gives no estimate.
    if (p.bytesPerSecond > 0 && p.remaining)
        text += QStringLiteral(" · ")
                + m_loc.format(L10nKey::jobSpeedFormat, formatFileSize(std::int64_t(p.bytesPerSecond)),
                               durationText(m_loc, *p.remaining));
    return text;
}

QString TransfersPanel::rowText(const Row& row) const
{
    return row.title->text() + QLatin1Char('\n') + row.status->text();
}

void TransfersPanel::updateRow(Row& row)
{
    const JobsModel::Entry* entry = m_jobs->find(row.job);
    if (entry == nullptr)
        return;
    const Job::Snapshot& s = entry->snapshot;
    // over decides most of the row: it hides the bar, Pause and Verify, shows the skipped list,
    // and turns Cancel into Dismiss.
    const bool over = isOver(s.state);
    row.title->setText(titleFor(row.job));
    row.status->setText(statusFor(row.job));
    row.bar->setVisible(!over);
    const JobPresentation shown = presentJob(s.progress, m_loc);
    // A 0..0 range shows a busy indicator; otherwise the value is in permille.
    row.bar->setRange(0, shown.busy ? 0 : 1000);
    row.bar->setValue(shown.permille());
    QStringList skipped;
    for (const SkippedItem& item : s.skipped)
        skipped << localizedErrorMessage(item.error);
    row.skipped->setText(skipped.join(QLatin1Char('\n')));
    // The skipped list appears only for a job that is over and skipped at least one item, one
    // localized error message per line.
    row.skipped->setVisible(over && !skipped.isEmpty());
    row.pause->setText(m_loc.text(s.state == JobState::paused ? L10nKey::resume : L10nKey::pause));
    row.pause->setVisible(!over);
    row.runNow->setText(m_loc.text(L10nKey::runNow));
    // Run Now is offered only while the job is queued.
    row.runNow->setVisible(s.state == JobState::queued);
    row.cancel->setText(m_loc.text(over ? L10nKey::dismiss : L10nKey::cancel));
    const JobKind kind = entry->job->kind();
    row.verify->setVisible(!over && (kind == JobKind::copy || kind == JobKind::move));
    {
        // QSignalBlocker suppresses toggled while the box is set from the model, so the sync does
        // not call setVerifyCopies back.
        const QSignalBlocker quiet(row.verify);
        row.verify->setChecked(entry->job->verifyCopies());
    }
    row.verify->setText(m_loc.text(L10nKey::transfersVerify));
    // Each control's accessible name ends with the row title, so otherwise identical buttons and
    // boxes can be told apart from row to row.
    row.verify->setAccessibleName(row.verify->text() + QStringLiteral(": ") + row.title->text());
    for (QLabel* label : {row.title, row.status, row.skipped})
        label->setAccessibleName(label->text());
    row.bar->setAccessibleName(row.title->text());
    for (QPushButton* button : {row.pause, row.runNow, row.cancel})
        button->setAccessibleName(button->text() + QStringLiteral(": ") + row.title->text());
    row.widget->setAccessibleName(row.title->text());
}

}  // namespace corvane
