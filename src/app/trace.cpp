/*
 * Benchmark tracing installed when CORVANE_TRACE names a file. A Trace object filters every
 * application event to catch item-view viewports painting, while a 5 ms precise timer measures
 * event-loop lag. The first paint with rows of each view logs its row count and hooks that model's
 * row signals. With actions on, the first view to paint 1000 or more rows is driven through a
 * chain of single-shot timers: away and back into its folder, sort by size, filter keystrokes,
 * name order again, a current row, then a report each second. Phases bracket the chain so the
 * largest stall of each is logged.
 */
#include "app/trace.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include "app/models/items/file_list_model.h"

namespace corvane {

namespace {

double wallMs()
{
    using namespace std::chrono;
    // Fractional milliseconds, printed with three decimals.
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

class Trace : public QObject {
public:
    Trace(std::FILE* out, bool actions) : m_out(out), m_actions(actions)
    {
        m_lastTick.start();
        // Any time past 5 ms between ticks is time the loop spent on something else.
        m_probe.setInterval(5);
        m_probe.setTimerType(Qt::PreciseTimer);
        connect(&m_probe, &QTimer::timeout, this, [this] { tick(); });
        m_probe.start();
        // The file was opened with "w", so each run starts with this line.
        write("start", "");
    }
    ~Trace() override { std::fclose(m_out); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Rows paint on a view's viewport, a child widget, so a paint counts when the watched
        // object's parent is a view whose viewport it is.
        if (event->type() == QEvent::Paint)
            if (auto* view = qobject_cast<QAbstractItemView*>(watched->parent()); view && view->viewport() == watched)
                painted(view);
        return false;
    }

private:
    void write(const char* event, const QString& detail)
    {
        std::fprintf(m_out, "%.3f %s %s\n", wallMs(), event, detail.toUtf8().constData());
        std::fflush(m_out);
    }

    // e.g. a tick 26.5 ms after the previous one gives lag 21.5, which is logged as a stall; 10 ms
    // gives 5, which only counts toward the phase maximum.
    void tick()
    {
        // A late tick means the loop handled nothing else for that long.
        const double lag = static_cast<double>(m_lastTick.nsecsElapsed()) / 1e6 - 5.0;
        m_lastTick.start();
        // The first interval includes everything before the loop started, so it is discarded.
        if (!m_ticking) {  // the window was built before the loop first ran
            m_ticking = true;
            return;
        }
        // Small lags count toward the phase maximum too; only lags above 16 ms get a line of their
        // own.
        if (lag > m_phaseStall)
            m_phaseStall = lag;
        if (lag > 16.0)
            write("stall", QString::number(lag, 'f', 1));
    }

    void painted(QAbstractItemView* view)
    {
        QAbstractItemModel* model = view->model();
        // Views without a model or without rows do not count as painted.
        if (model == nullptr || model->rowCount() == 0)
            return;
        // Set by the navigate phase: the first paint of the driven view with 1000 or more rows
        // after going back ends the timing.
        if (m_navigating && view == m_driven && model->rowCount() >= 1000) {
            m_navigating = false;
            write("navigate_rows_painted", QString::number(model->rowCount()));
        }
        // Each view logs its first paint once and hooks the model it has at that moment.
        if (!m_seen.contains(view)) {
            m_seen.insert(view, true);
            write("first_rows_painted", QString::number(model->rowCount()));
            connect(model, &QAbstractItemModel::rowsInserted, this, [this, model] { rowsChanged(model); });
            connect(model, &QAbstractItemModel::rowsRemoved, this, [this, model] { rowsChanged(model); });
            connect(model, &QAbstractItemModel::layoutChanged, this, [this, model] { rowsChanged(model); });
            connect(model, &QAbstractItemModel::modelReset, this, [this, model] { rowsChanged(model); });
            // Only one view is ever driven, the first to paint 1000 or more rows, starting 1.5 s
            // later.
            if (m_actions && model->rowCount() >= 1000 && !m_driven) {
                m_driven = view;
                QTimer::singleShot(1500, this, [this] { drive(); });
            }
        }
    }

    void rowsChanged(QAbstractItemModel* model) { write("rows", QString::number(model->rowCount())); }

    static FileListModel* listModelOf(QAbstractItemModel* model)
    {
        // Unwraps chains of proxies down to the source model; null when the bottom one is no
        // FileListModel.
        while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model))
            model = proxy->sourceModel();
        return qobject_cast<FileListModel*>(model);
    }

    void beginPhase(const char* name)
    {
        m_phase = name;
        // Each phase's stall maximum starts from zero.
        m_phaseStall = 0;
        write("phase", QString::fromLatin1(name));
    }
    void endPhase() { write("phase_max_stall", QStringLiteral("%1 %2").arg(QString::fromLatin1(m_phase)).arg(m_phaseStall, 0, 'f', 1)); }

    // Leaves the folder and comes back, timing the way back to painted rows.
    void drive()
    {
        if (!m_driven)
            return;
        // Closes the initial "load" phase, whose maximum has gathered since start.
        write("phase_max_stall", QStringLiteral("load %1").arg(m_phaseStall, 0, 'f', 1));
        FileListModel* list = listModelOf(m_driven->model());
        // Without a file list tied to a tab, the navigation step is skipped.
        if (list == nullptr || list->tab() == nullptr) {
            driveList();
            return;
        }
        const Path folder = list->tab()->currentDirectory();
        // Leaves for the parent first so that the timed step is the return into the folder.
        list->tab()->navigate(folder.parent_path());
        QTimer::singleShot(1500, this, [this, list, folder] {
            if (!list || !list->tab())
                return;
            beginPhase("navigate");
            // Lets painted log the driven view's first full paint after the return.
            m_navigating = true;
            write("navigate_start", QString());
            list->tab()->navigate(folder);
            // Three seconds for the navigate phase to gather stalls before sorting starts.
            QTimer::singleShot(3000, this, [this] {
                endPhase();
                driveList();
            });
        });
    }

    // Each step runs in its own turn of the event loop, as user input would.
    void driveList()
    {
        if (!m_driven)
            return;
        FileListModel* list = listModelOf(m_driven->model());
        beginPhase("sort_by_size");
        // A table sorts through its header, which also sets the sort indicator; other views sort
        // the model directly.
        if (auto* table = qobject_cast<QTableView*>(m_driven.data()))
            table->sortByColumn(FileListModel::SizeColumn, Qt::DescendingOrder);
        else if (list)
            list->sort(FileListModel::SizeColumn, Qt::DescendingOrder);
        QTimer::singleShot(500, this, [this, list] {
            endPhase();
            beginPhase("filter");
            // Five keystrokes 150 ms apart set the growing prefixes "f", "fi", "fil", "file" and
            // "file1".
            for (int n = 1; n <= 5; ++n)
                QTimer::singleShot(150 * n, this, [list, n] {
                    if (list && list->tab())
                        list->tab()->setFilterQuery(QStringLiteral("file1").left(n));
                });
            // At 1200 ms, after the last keystroke at 750 ms, the filter phase ends and the filter
            // is cleared.
            QTimer::singleShot(1200, this, [this, list] {
                endPhase();
                if (list && list->tab())
                    list->tab()->setFilterQuery(QString());
                if (auto* table = qobject_cast<QTableView*>(m_driven.data()))
                    table->sortByColumn(FileListModel::NameColumn, Qt::AscendingOrder);
                QTimer::singleShot(500, this, [this] { awaitFiles(); });
            });
        });
    }

    void awaitFiles()
    {
        if (!m_driven)
            return;
        QAbstractItemModel* model = m_driven->model();
        // Row 500, in range while the list keeps its 1000 or more rows; the log line gives its
        // row, name and scroll position.
        const QModelIndex current = model->index(500, 0);
        m_driven->setCurrentIndex(current);
        m_driven->scrollTo(current, QAbstractItemView::PositionAtCenter);
        write("current", QStringLiteral("%1 %2 scroll %3")
                             .arg(current.row())
                             .arg(current.data().toString())
                             .arg(m_driven->verticalScrollBar()->value()));
        // The create phase has no end of its own; the report below ends and restarts it each
        // second.
        beginPhase("create");
        write("ready_for_files", QString::number(model->rowCount()));
        // Parented to the trace, the report keeps firing for the rest of the run.
        auto* report = new QTimer(this);
        connect(report, &QTimer::timeout, this, [this] {
            if (!m_driven)
                return;
            const QModelIndex now = m_driven->currentIndex();
            write("current", QStringLiteral("%1 %2 scroll %3")
                                 .arg(now.row())
                                 .arg(now.data().toString())
                                 .arg(m_driven->verticalScrollBar()->value()));
            endPhase();
            // The phase name stays "create", so each report gives the largest stall of the last
            // second.
            m_phaseStall = 0;
        });
        report->start(1000);
    }

    std::FILE* m_out;
    bool m_actions;
    QTimer m_probe;
    QElapsedTimer m_lastTick;
    double m_phaseStall = 0;
    const char* m_phase = "load";
    QHash<QAbstractItemView*, bool> m_seen;
    // Clears itself if the driven view is destroyed; each step checks it first.
    QPointer<QAbstractItemView> m_driven;
    bool m_navigating = false;
    // False until the first tick has been thrown away.
    bool m_ticking = false;
};

}  // namespace

void installTrace(QApplication& app)
{
    const QByteArray path = qgetenv("CORVANE_TRACE");
    if (path.isEmpty())
        return;
    // "w" truncates, so each run starts the file afresh.
    std::FILE* out = std::fopen(path.constData(), "w");
    if (out == nullptr)
        return;
    auto* trace = new Trace(out, qgetenv("CORVANE_TRACE_ACTIONS") == "1");
    // Owned by the application, whose teardown deletes it and so closes the file.
    trace->setParent(&app);
    // Application-wide, so every viewport's paint passes through eventFilter.
    app.installEventFilter(trace);
}

}  // namespace corvane
