// corvane-listing-bench DIR
// Lists DIR through a tab and its table adapter, as a pane does, and prints
// the peak resident size before and after, and the UI-thread time of the
// routine changes on that listing: a reload of the unchanged folder, a re-sort
// by size, five filter keystrokes and clearing the filter, and, with every
// item selected, the status bar's and the title's texts (the first read after
// the selection changed, then a repeated one). One "key: value"
// line each; times in ms, sizes in MiB. For comparison it ends by holding
// the two extra copies of the records that a copying adapter would keep (its
// rows and a sorted copy), and prints the resident size then.
#include <chrono>
#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>

#include "app/models/items/file_list_model.h"
#include "app/models/workspace/summaries.h"

using namespace corvane;
using SteadyClock = std::chrono::steady_clock;

namespace {

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double currentRssMiB()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double msSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

void waitForLoad(TabModel& tab)
{
    while (tab.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Selects every listed item and times the texts that summarise a selection.
void timeSelectionTexts(TabModel& tab)
{
    UrlSet all;
    for (const FileItem& item : tab.items())
        all.insert(item.url());
    auto start = SteadyClock::now();
    tab.setSelection(std::move(all));
    std::printf("select_all_ms: %.1f (%zu)\n", msSince(start), tab.selection().size());
    const Localization& loc = Localization::english();
    // The title's one file read is for a single item or the folder only.
    const InfoReader noRead = [](const Path&) { return std::optional<FileInfo>(); };
    for (const char* pass : {"first", "again"}) {
        start = SteadyClock::now();
        const QString status = StatusBarText::leading(tab, loc);
        std::printf("status_text_%s_ms: %.2f (%s)\n", pass, msSince(start), qPrintable(status));
        start = SteadyClock::now();
        const QString title = WindowTitle::text(tab, loc, noRead);
        std::printf("title_text_%s_ms: %.2f (%s)\n", pass, msSince(start), qPrintable(title));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane-listing-bench DIR\n");
        return 2;
    }
    std::printf("peak_rss_before_mib: %.1f\n", peakRssMiB());
    auto start = SteadyClock::now();
    TabModel tab(argv[1], false);
    FileListModel model(&tab);
    waitForLoad(tab);
    std::printf("rows: %d\n", model.rowCount());
    std::printf("load_ms: %.1f\n", msSince(start));
    std::printf("peak_rss_listed_mib: %.1f\n", peakRssMiB());
    std::printf("rss_listed_mib: %.1f\n", currentRssMiB());

    start = SteadyClock::now();
    tab.reload();
    waitForLoad(tab);
    std::printf("reload_total_ms: %.1f\n", msSince(start));

    start = SteadyClock::now();
    const ItemOrder bySize =
        ItemSorter::order(tab.items(), {SortComparator{SortComparator::Key::size, SortDirection::reverse}});
    std::printf("order_by_size_alone_ms: %.1f (%zu)\n", msSince(start), bySize.size());
    start = SteadyClock::now();
    const ItemOrder byName = ItemSorter::order(tab.items(), defaultSortOrder());
    std::printf("order_by_name_alone_ms: %.1f (%zu)\n", msSince(start), byName.size());

    start = SteadyClock::now();
    model.sort(FileListModel::SizeColumn, Qt::DescendingOrder);
    std::printf("sort_by_size_ms: %.1f\n", msSince(start));

    const std::string query = "file1";
    double worstKey = 0;
    for (std::size_t n = 1; n <= query.size(); ++n) {
        start = SteadyClock::now();
        tab.setFilterQuery(QString::fromStdString(query.substr(0, n)));
        const double ms = msSince(start);
        std::printf("filter_%s_ms: %.1f (%d rows)\n", query.substr(0, n).c_str(), ms, model.rowCount());
        worstKey = std::max(worstKey, ms);
    }
    std::printf("filter_worst_keystroke_ms: %.1f\n", worstKey);
    start = SteadyClock::now();
    tab.setFilterQuery(QString());
    std::printf("filter_clear_ms: %.1f\n", msSince(start));
    timeSelectionTexts(tab);
    std::printf("peak_rss_end_mib: %.1f\n", peakRssMiB());
    std::printf("rss_end_mib: %.1f\n", currentRssMiB());
    const FileItemList rowsCopy = model.rows();
    const FileItemList sortedCopy = tab.visibleItems();
    std::printf("rss_with_two_more_copies_mib: %.1f (%zu + %zu records)\n", currentRssMiB(), rowsCopy.size(),
                sortedCopy.size());
    return 0;
}
