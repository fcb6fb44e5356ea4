#include "app/models/desktop/open_locations.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/models/support/async.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "core/file_uri.h"

namespace corvane {

std::optional<Path> OpenLocations::fromArgument(QByteArrayView argument, const Path& workingDirectory)
{
    if (argument.isEmpty())
        return std::nullopt;
    if (argument.startsWith("file:"))
        return FileUri::decode(argument);
    // Anything else that looks like a URI (scheme "://") is not a local path.
    const qsizetype scheme = argument.indexOf("://");
    if (scheme > 0 && argument.first(scheme).indexOf('/') < 0)
        return std::nullopt;
    Path path(std::string(argument.data(), static_cast<size_t>(argument.size())));
    if (path.is_relative())
        path = workingDirectory / path;
    return path.lexically_normal();
}

namespace {

bool isFolder(const Path& location)
{
    struct stat info {};
    return ::stat(location.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool entryExists(const Path& location)
{
    struct stat info {};
    return ::lstat(location.c_str(), &info) == 0;
}

// A trailing separator ("dir/") normalises to an empty file name.
Path withoutTrailingSeparator(Path location)
{
    if (!location.has_filename() && location.has_parent_path() && location != location.root_path())
        location = location.parent_path();
    return location;
}

bool isFile(const Path& location) { return entryExists(location) && !isFolder(location); }

}  // namespace

std::vector<OpenLocations::Group> OpenLocations::plan(const std::vector<Path>& locations)
{
    // One tab per folder: files of one folder are selected together in it.
    std::vector<Group> groups;
    for (const Path& given : locations) {
        const Path location = withoutTrailingSeparator(given);
        if (!isFile(location)) {
            groups.push_back({location, {}});
            continue;
        }
        const Path folder = location.parent_path();
        auto same = std::find_if(groups.begin(), groups.end(),
                                 [&](const Group& g) { return g.folder == folder && !g.files.empty(); });
        if (same != groups.end())
            same->files.push_back(location);
        else
            groups.push_back({folder, {location}});
    }
    return groups;
}

void OpenLocations::show(PaneModel& pane, const std::vector<Path>& locations, bool showHidden, Placement placement)
{
    // Telling files from folders asks the disk: off the UI thread.
    runInBackground(
        &pane, [locations] { return plan(locations); },
        [pane = &pane, showHidden, placement](const std::vector<Group>& groups) {
            open(*pane, groups, showHidden, placement);
        });
}

void OpenLocations::open(PaneModel& pane, const std::vector<Group>& groups, bool showHidden, Placement placement)
{
    for (size_t i = 0; i < groups.size(); ++i) {
        TabModel* tab = nullptr;
        if (i == 0 && placement == Placement::firstInActiveTab)
            tab = pane.activeTab();
        if (!tab)
            tab = pane.addTab(groups[i].folder, showHidden);
        // Selecting waits for the folder's listing.
        if (!groups[i].files.empty())
            tab->reveal(groups[i].files);
        else
            tab->navigate(groups[i].folder);
        pane.setActiveTabID(tab->id());
    }
}

}  // namespace corvane
