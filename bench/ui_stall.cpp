// corvane-ui-stall [DIR] [arrivals|columns|palette|search|trash|sortfilter [FOLDER]]
// Drives the column browser and the fuzzy finder palette offscreen while a
// 2 ms timer measures how long the UI event loop ever waits:
//  - columns: a tab in column view on a folder of 100,000 files, from the
//    moment the browser is given the tab until the column (and the tab's own
//    listing) are in and drawn; then a reload of that tab;
//  - arrivals: a list showing a folder of 100,000 files while 2,000 files
//    arrive, then 1,000 go and 1,000 are renamed, each at 1,000 per second;
//  - palette: the palette over a tree of 200,000 entries, typing one
//    character every 150 ms while the scan runs and after it has ended; each
//    keystroke's stall is the longest wait from its key press until the next;
//  - search: the file search's results table while 100,000 results stream
//    in (a name search over 200 folders of 500 files), and how long after
//    the start the first row is in;
//  - trash: the trash place holding 5,000 items (500 of them folders) from
//    the moment it is opened until its first rows, all its rows and their
//    sizes are in, then while one more file is trashed by another thread
//    until its row is in.
//  - sortfilter: a list showing a folder of 1,000,000 files (FOLDER when
//    given, left in place), with a current row in the middle: re-sorting by
//    size, then five filter keystrokes 150 ms apart; whether the current row
//    stayed on its item.
// Fixtures are created in DIR (default: the temporary folder) and removed.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QTimer>

#include "app/models/actions/pane_actions.h"
#include "app/models/finder/fuzzy_finder_model.h"
#include "app/models/search/search_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/trash/trash_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/columns/column_browser_view.h"
#include "app/views/list/file_list_view.h"
#include "app/views/palette/fuzzy_finder_palette.h"
#include "app/views/search/search_view.h"
#include "app/views/trash/trash_view.h"
#include "core/trash/trash.h"
#include "core/trash/trash_contents.h"
#include "bench/stall_meter.h"

using namespace corvane;
using namespace corvane::bench;
namespace fs = std::filesystem;

namespace {

void makeEmptyFiles(const Path& folder, int count, const char* stem)
{
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        std::ofstream(folder / (std::string(stem) + std::to_string(i) + ".txt"));
}

// A workspace whose first pane shows `folder` (made with `count` empty files)
// in a tab of its own, listed.
struct ShownFolder {
    ShownFolder(const Path& work, const Path& folder, int count, ViewMode mode)
        : store(QString::fromStdString((work / "settings.ini").native()), QSettings::IniFormat), settings(store),
          workspace(false), pane(workspace.panes()[0]), actions(&workspace, pane, &settings)
    {
        if (count > 0)
            makeEmptyFiles(folder, count, "entry");
        tab = pane->addTab(folder, false);
        pane->setActiveTabID(tab->id());
        tab->setViewMode(mode);
        spinUntil([&] { return !tab->isLoading(); }, 30000);
    }

    QSettings store;
    AppSettings settings;
    WorkspaceModel workspace;
    PaneModel* pane;
    PaneActions actions;
    TabModel* tab = nullptr;
};

void columnsRun(const Path& work)
{
    ShownFolder shown(work, work / "column", 100000, ViewMode::column);
    TabModel* tab = shown.tab;
    ColumnBrowserView view(&shown.actions);
    view.resize(1200, 700);
    view.show();
    spinFor(200);

    StallMeter meter;
    meter.reset();
    const auto begin = SteadyClock::now();
    view.setTab(tab);
    tab->reload();  // the tab lists the same folder alongside, as on a navigation
    auto loaded = [&] {
        const auto* column = view.model() ? view.model()->column(0) : nullptr;
        return column && !column->isLoading && !tab->isLoading();
    };
    spinUntil(loaded, 30000);
    const double loadMs = msSince(begin);
    spinFor(300);
    std::printf("columns: a column of %zu entries loaded in %.0f ms; longest UI stall %.1f ms "
                "(%.1f ms of it computing); longest UI computation between two turns %.1f ms\n",
                view.model()->column(0)->items.size(), loadMs, meter.max(), meter.maxCpu(), meter.worstCpu());

    meter.reset();
    tab->reload();
    spinUntil([&] { return view.model()->column(0)->isLoading; }, 1000);
    spinUntil(loaded, 30000);
    spinFor(300);
    std::printf("columns: reload of that tab (chain kept); longest UI stall %.1f ms (%.1f ms computing); "
                "longest computation %.1f ms\n",
                meter.max(), meter.maxCpu(), meter.worstCpu());
}

// One burst of changes made by another thread at 1,000 per second into the
// shown folder, while the UI thread is watched: the longest stall, how long
// after the last change the list shows them all, and how long until the tab
// stops looking at the folder.
template <typename Change, typename Settled>
void measureBurst(const char* what, TabModel* tab, int count, Change change, Settled settled)
{
    StallMeter meter;
    meter.reset();
    std::atomic<bool> done{false};
    SteadyClock::time_point last;
    std::thread writer([&] {
        const auto begin = SteadyClock::now();
        for (int i = 0; i < count; ++i) {
            change(i);
            std::this_thread::sleep_until(begin + std::chrono::microseconds(1000 * (i + 1)));
        }
        last = SteadyClock::now();
        done = true;
    });
    spinUntil([&] { return done.load(); }, 60000);
    writer.join();
    spinUntil(settled, 30000);
    const double shownMs = msSince(last);
    // Idle: no look at the folder for 500 ms.
    int looks = tab->reloadCount();
    auto quiet = SteadyClock::now();
    while (msSince(quiet) < 500 && msSince(last) < 30000) {
        spinFor(20);
        if (tab->reloadCount() != looks) {
            looks = tab->reloadCount();
            quiet = SteadyClock::now();
        }
    }
    std::printf("arrivals: %d %s at 1,000/s into a shown folder of 100,000: longest UI stall %.1f ms "
                "(%.1f ms computing); all shown %.0f ms after the last; idle %.0f ms after the last\n",
                count, what, meter.max(), meter.maxCpu(), shownMs, std::chrono::duration<double, std::milli>(quiet - last).count());
}

void arrivalsRun(const Path& work)
{
    const Path folder = work / "arrivals";
    ShownFolder shown(work, folder, 100000, ViewMode::list);
    TabModel* tab = shown.tab;
    FileListView view(&shown.actions);
    view.resize(1200, 700);
    view.setTab(tab);
    view.show();
    spinFor(500);

    const auto name = [&](const char* stem, int i) { return folder / (std::string(stem) + std::to_string(i) + ".txt"); };
    measureBurst("new files", tab, 2000, [&](int i) { std::ofstream(name("arrival", i)); },
                 [&] { return tab->items().size() == 102000; });
    measureBurst("deletions", tab, 1000, [&](int i) { fs::remove(name("arrival", i)); },
                 [&] { return tab->items().size() == 101000; });
    measureBurst("renames", tab, 1000, [&](int i) { fs::rename(name("arrival", 1000 + i), name("renamed", i)); },
                 [&] {
                     const auto& items = tab->items();
                     return std::count_if(items.begin(), items.end(),
                                          [](const FileItem& item) { return item.name.starts_with("renamed"); })
                            == 1000;
                 });
}

// The folder of `argv[3]`, or one of a million files made in `work`.
Path sortFilterFolder;

void sortFilterRun(const Path& work)
{
    const bool own = sortFilterFolder.empty();
    const Path folder = own ? work / "million" : sortFilterFolder;
    if (own) {
        fs::create_directories(folder);
        for (int i = 0; i < 1000000; ++i)
            std::ofstream(folder / ((i % 3 == 0 ? "File" : "file") + std::to_string(i) + ".txt")) << std::string(i % 97, 'x');
    }
    ShownFolder shown(work, folder, 0, ViewMode::list);
    spinUntil([&] { return !shown.tab->isLoading() && !shown.tab->showsFirstRowsOnly(); }, 120000);
    TabModel* tab = shown.tab;
    FileListView view(&shown.actions);
    view.resize(1200, 700);
    view.setTab(tab);
    view.show();
    spinFor(1000);
    QAbstractItemView* list = view.itemView();
    const QModelIndex middle = list->model()->index(500000 % std::max(1, list->model()->rowCount()), 0);
    const QString currentName = middle.data().toString();
    list->setCurrentIndex(middle);
    spinFor(300);

    StallMeter meter;
    bool ordered = false;
    QObject::connect(tab, &TabModel::visibleOrderChanged, [&] { ordered = true; });
    meter.reset();
    const auto begin = SteadyClock::now();
    list->model()->sort(1, Qt::DescendingOrder);
    spinUntil([&] { return ordered; }, 30000);
    const double sortMs = msSince(begin);
    spinFor(300);
    std::printf("sortfilter: re-sort of %d rows by size shown in %.0f ms; longest UI stall %.1f ms (%.1f ms computing); "
                "current row still on its item: %s\n",
                list->model()->rowCount(), sortMs, meter.max(), meter.maxCpu(),
                list->currentIndex().data().toString() == currentName ? "yes" : "no");

    double worst = 0;
    double worstCpu = 0;
    const QString typed = QStringLiteral("file1");
    for (int n = 1; n <= typed.size(); ++n) {
        meter.reset();
        tab->setFilterQuery(typed.left(n));
        spinFor(150);
        if (meter.max() > worst) {
            worst = meter.max();
            worstCpu = meter.maxCpu();
        }
    }
    spinFor(1000);
    std::printf("sortfilter: five filter keystrokes, 150 ms apart, leaving %d rows; longest UI stall %.1f ms "
                "(%.1f ms computing)\n",
                list->model()->rowCount(), worst, worstCpu);
    if (own)
        fs::remove_all(folder);
}

void typeAndMeasure(FuzzyFinderPalette& palette, StallMeter& meter, const QString& text, const char* phase)
{
    double worst = 0;
    double worstCpuInStall = 0;
    double worstCpu = 0;
    for (const QChar c : text) {
        meter.reset();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(palette.searchField(), &press);
        spinFor(150);
        if (meter.max() > worst) {
            worst = meter.max();
            worstCpuInStall = meter.maxCpu();
        }
        worstCpu = std::max(worstCpu, meter.worstCpu());
    }
    std::printf("palette: typing \"%s\" %s (one key per 150 ms): worst keystroke UI stall %.1f ms "
                "(%.1f ms of it computing); longest UI computation %.1f ms; %zu results\n",
                qPrintable(text), phase, worst, worstCpuInStall, worstCpu, palette.model()->results().size());
}

void paletteRun(const Path& work)
{
    const Path tree = work / "tree";
    // 400 folders of 499 files: 200,000 entries.
    for (int d = 0; d < 400; ++d)
        makeEmptyFiles(tree / ("module" + std::to_string(d)), 499, d % 2 ? "view_model_" : "column_widget_");
    QSettings store(QString::fromStdString((work / "settings.ini").native()), QSettings::IniFormat);
    AppSettings settings(store);
    TabModel tab(tree, false);
    spinUntil([&] { return !tab.isLoading(); }, 30000);
    QWidget overlay;
    overlay.resize(1000, 700);
    overlay.show();
    FuzzyFinderPalette palette(&tab, &settings, &overlay);
    StallMeter meter;

    meter.reset();
    palette.open();
    typeAndMeasure(palette, meter, QStringLiteral("mod7vie"), "while the scan runs");
    spinUntil([&] { return !palette.model()->isScanning(); }, 60000);
    std::printf("palette: scan ended with %zu entries indexed (truncated: %s)\n", palette.model()->indexed().size(),
                palette.model()->truncated() ? "yes" : "no");
    palette.searchField()->clear();
    palette.model()->setQuery({});
    typeAndMeasure(palette, meter, QStringLiteral("colwid12"), "after the scan");
    palette.dismiss();
}

void searchRun(const Path& work)
{
    const Path tree = work / "found";
    for (int d = 0; d < 200; ++d)
        makeEmptyFiles(tree / ("part" + std::to_string(d)), 500, "result_");
    TabModel tab(work, false);
    spinUntil([&] { return !tab.isLoading(); }, 30000);
    SearchModel* search = SearchModel::of(&tab);
    SearchView view;
    view.resize(1200, 700);
    view.show();
    view.setSearch(search);
    SearchModel::Options options;
    options.name = QStringLiteral("*.txt");
    search->setOptions(options);
    StallMeter meter;
    meter.reset();
    const auto started = SteadyClock::now();
    search->setRoot(tree);
    spinUntil([&] { return view.table()->model()->rowCount() > 0; }, 30000);
    const double firstMs = msSince(started);
    spinUntil([&] { return !search->isRunning(); }, 60000);
    spinFor(200);
    std::printf("search: first row in %.0f ms after the start, %d rows in %.0f ms, longest UI stall %.1f ms "
                "(%.1f ms computing)\n",
                firstMs, view.table()->model()->rowCount(), msSince(started), meter.max(), meter.maxCpu());
}

// A home trash of `count` entries written straight to disk, as another
// program's trashing leaves them; every tenth is a folder of ten files.
void fillTrash(const Path& dataHome, int count)
{
    const Path files = dataHome / "Trash/files", info = dataHome / "Trash/info";
    fs::create_directories(files);
    fs::create_directories(info);
    fs::permissions(dataHome / "Trash", fs::perms::owner_all);
    for (int i = 0; i < count; ++i) {
        const std::string name = "trashed" + std::to_string(i) + (i % 10 ? ".txt" : "");
        if (i % 10 == 0) {
            fs::create_directories(files / name);
            for (int j = 0; j < 10; ++j)
                std::ofstream(files / name / ("f" + std::to_string(j))) << "x";
        } else {
            std::ofstream(files / name) << "contents";
        }
        char date[32];
        std::snprintf(date, sizeof date, "2026-%02d-%02dT%02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
        std::ofstream(info / (name + ".trashinfo"))
            << "[Trash Info]\nPath=/home/someone/" << name << "\nDeletionDate=" << date << "\n";
    }
}

// When a table's row count first reached each of the given counts, read as
// the rows arrive rather than when the waiting loop next looks.
class RowClock {
public:
    RowClock(QAbstractItemModel* model, SteadyClock::time_point start) : m_start(start)
    {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [this, model] { seen(model->rowCount()); });
        QObject::connect(model, &QAbstractItemModel::modelReset, [this, model] { seen(model->rowCount()); });
    }
    // Milliseconds from the start until the table first held a row, and `count` rows.
    double firstMs() const { return m_firstMs; }
    double atLeastMs(int count) const { return count <= m_most ? m_mostMs : -1; }
    int most() const { return m_most; }

private:
    void seen(int rows)
    {
        if (rows > 0 && m_firstMs < 0)
            m_firstMs = msSince(m_start);
        if (rows > m_most) {
            m_most = rows;
            m_mostMs = msSince(m_start);
        }
    }
    SteadyClock::time_point m_start;
    double m_firstMs = -1;
    double m_mostMs = -1;
    int m_most = 0;
};

void trashRun(const Path& work)
{
    const Path dataHome = work / "data";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    fillTrash(dataHome, 5000);
    const Path loose = work / "loose.txt";
    std::ofstream(loose) << "one more";

    // Once to read the new entries into the caches, as they are when the
    // place opens in the app, then timed.
    Trash::list(Trash::userTrashFolders());
    const auto listed = SteadyClock::now();
    const std::size_t count = Trash::list(Trash::userTrashFolders()).size();
    std::printf("trash: listing its %zu items alone took %.0f ms\n", count, msSince(listed));

    // In the app the window has drawn text before the trash opens: so does
    // this process, or its first paint would set up the fonts inside the figure.
    {
        QTableView warm;
        warm.resize(400, 200);
        warm.show();
        spinUntil([] { return false; }, 300);
    }
    StallMeter meter;
    meter.reset();
    const auto opened = SteadyClock::now();
    TrashModel trash;
    TrashView view(&trash);
    RowClock rows(view.table()->model(), opened);
    view.resize(1200, 700);
    view.show();
    spinUntil([&] { return !trash.isLoading(); }, 30000);
    const double settledMs = msSince(opened);
    std::printf("trash: 5,000 items opened: first rows in %.0f ms, all %d in %.0f ms, sizes too in %.0f ms; "
                "longest UI stall %.1f ms (%.1f ms computing)\n",
                rows.firstMs(), rows.most(), rows.atLeastMs(5000), settledMs, meter.max(), meter.maxCpu());
    spinUntil([] { return false; }, 500);

    meter.reset();
    const auto trashed = SteadyClock::now();
    RowClock added(view.table()->model(), trashed);
    std::thread other([&] { Trash::moveToTrash(loose); });
    spinUntil([&] { return view.table()->model()->rowCount() == 5001; }, 30000);
    other.join();
    spinUntil([] { return false; }, 300);
    std::printf("trash: one more file trashed while shown: its row in %.0f ms, longest UI stall %.1f ms "
                "(%.1f ms computing)\n",
                added.atLeastMs(5001), meter.max(), meter.maxCpu());
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const Path base = argc > 1 ? Path(argv[1]) : fs::temp_directory_path();
    const Path work = base / ("corvane-ui-stall-" + std::to_string(::getpid()));
    fs::create_directories(work);
    // One part alone, by name, or all of them.
    const std::string only = argc > 2 ? argv[2] : "";
    const std::pair<const char*, void (*)(const Path&)> parts[] = {
        {"arrivals", arrivalsRun}, {"columns", columnsRun}, {"palette", paletteRun}, {"search", searchRun},
        {"trash", trashRun}, {"sortfilter", sortFilterRun}};
    if (only == "sortfilter" && argc > 3)
        sortFilterFolder = argv[3];
    // The million-file part runs only when named: making its folder takes minutes.
    for (const auto& [name, run] : parts)
        if ((only.empty() && std::string(name) != "sortfilter") || only == name)
            run(work);
    fs::remove_all(work);
    return 0;
}
