// corvane-grid-bench [DIR]
// The icon grid, driven offscreen in a 1280 × 800 view:
//  - photos: a folder of 2,000 JPEG photos of 1600 × 1200 (made with
//    ImageMagick's convert), shown at 128 px: the time from showing the folder
//    until every thumbnail of the first screen is drawn, with the thumbnail
//    cache empty (cold) and filled (warm: read back, nothing made), the
//    longest UI event-loop stall while they are made (budget 50 ms), and the
//    process's peak RSS (budget 200 MB);
//  - many: a folder of 100,000 empty files, the time from navigating until
//    the first rows are drawn, in the grid and in the list (goal: the grid
//    within 1.2× of the list).
// Fixtures are created in DIR (default: the temporary folder) and removed.
#include <sys/resource.h>

#include <cstdio>
#include <fstream>

#include <QApplication>
#include <QPaintEvent>
#include <QSettings>

#include "app/models/actions/pane_actions.h"
#include "app/models/items/file_list_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/thumbnails/thumbnail_loader.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/list/file_grid.h"
#include "app/views/list/file_list_view.h"
#include "bench/stall_meter.h"

using namespace corvane;
using namespace corvane::bench;
namespace fs = std::filesystem;

namespace {

constexpr int photoCount = 2000;
constexpr int manyCount = 100000;

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A few distinct photos made by ImageMagick, copied to `count` files.
bool makePhotos(const Path& folder, int count)
{
    fs::create_directories(folder);
    constexpr int distinct = 8;
    for (int i = 0; i < distinct; ++i) {
        const std::string command = "convert -size 1600x1200 plasma:fractal -quality 85 '"
                                    + (folder / ("seed" + std::to_string(i) + ".jpg")).native() + "'";
        if (std::system(command.c_str()) != 0)
            return false;
    }
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo-%05d.jpg", i);
        fs::copy_file(folder / ("seed" + std::to_string(i % distinct) + ".jpg"), folder / name);
    }
    for (int i = 0; i < distinct; ++i)
        fs::remove(folder / ("seed" + std::to_string(i) + ".jpg"));
    return true;
}

void makeEmptyFiles(const Path& folder, int count)
{
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        std::ofstream(folder / ("entry-" + std::to_string(i)));
}

// Notes when a widget has been painted since the last reset.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

struct Setup {
    explicit Setup(const Path& dir)
        : store(QString::fromStdString((dir / "settings.ini").native()), QSettings::IniFormat), settings(store),
          workspace(false), actions(&workspace, workspace.panes()[0], &settings)
    {
        settings.setIconSize(128);
    }
    TabModel* tab() { return workspace.panes()[0]->activeTab(); }
    QSettings store;
    AppSettings settings;
    WorkspaceModel workspace;
    PaneActions actions;
};

// Every thumbnail the first screen shows is in (or known to be missing).
bool firstScreenDone(FileListView& view, ThumbnailLoader& loader)
{
    FileListModel* model = view.listModel();
    if (model == nullptr || model->rowCount() == 0)
        return false;
    const auto [first, last] = view.grid()->shownRows();
    if (first < 0)
        return false;
    const int pixels = qRound(view.grid()->iconPixels() * view.grid()->devicePixelRatioF());
    for (int row = first; row <= last; ++row)
        if (loader.cached(*model->itemAt(row), pixels).isNull())
            return false;
    return true;
}

double showPhotos(Setup& setup, const Path& folder, const Path& cache, const char* phase, StallMeter& meter)
{
    ThumbnailLoader::Options options;
    options.cacheRoot = cache;
    ThumbnailLoader loader(options);
    FileListView view(&setup.actions);
    view.setThumbnailLoader(&loader);
    view.resize(1280, 800);
    setup.tab()->navigate(folder.parent_path());
    spinUntil([&] { return !setup.tab()->isLoading(); }, 30000);
    setup.tab()->setViewMode(ViewMode::icons);
    view.setTab(setup.tab());
    view.show();
    spinFor(200);
    meter.reset();
    const auto begin = SteadyClock::now();
    setup.tab()->navigate(folder);
    const bool done = spinUntil([&] { return firstScreenDone(view, loader); }, 300000);
    const double ms = msSince(begin);
    const auto [first, last] = view.grid()->shownRows();
    std::printf("photos %s: first screen of %d thumbnails in %.0f ms%s; longest UI stall %.1f ms "
                "(%.1f ms of it on the UI thread)\n",
                phase, last - first + 1, ms, done ? "" : " (TIMED OUT)", meter.max(), meter.maxCpu());
    return ms;
}

double firstRows(Setup& setup, const Path& folder, ViewMode mode)
{
    FileListView view(&setup.actions);
    view.resize(1280, 800);
    setup.tab()->navigate(folder.parent_path());
    spinUntil([&] { return !setup.tab()->isLoading(); }, 30000);
    setup.tab()->setViewMode(mode);
    view.setTab(setup.tab());
    view.show();
    spinFor(200);
    PaintWatch watch;
    view.itemView()->viewport()->installEventFilter(&watch);
    const auto begin = SteadyClock::now();
    setup.tab()->navigate(folder);
    spinUntil([&] { return view.listModel()->rowCount() > 0; }, 60000);
    watch.painted = false;
    spinUntil([&] { return watch.painted; }, 60000);
    return msSince(begin);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const Path base = argc > 1 ? Path(argv[1]) : fs::temp_directory_path();
    const Path dir = base / ("corvane-grid-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Setup setup(dir);
    StallMeter meter;

    const Path photos = dir / "photos/all";
    if (!makePhotos(photos, photoCount)) {
        std::fprintf(stderr, "corvane-grid-bench: convert (ImageMagick) failed\n");
        return 1;
    }
    const Path cache = dir / "cache/thumbnails";
    showPhotos(setup, photos, cache, "cold", meter);
    showPhotos(setup, photos, cache, "warm", meter);
    std::printf("peak RSS after the photos: %.1f MB\n", peakRssMb());

    const Path many = dir / "many/all";
    makeEmptyFiles(many, manyCount);
    for (int run = 0; run < 3; ++run) {
        const double list = firstRows(setup, many, ViewMode::list);
        const double grid = firstRows(setup, many, ViewMode::icons);
        std::printf("100,000 files, first rows drawn: list %.0f ms, grid %.0f ms (%.2fx)\n", list, grid,
                    grid / list);
    }
    std::printf("peak RSS: %.1f MB\n", peakRssMb());
    fs::remove_all(dir);
    return 0;
}
