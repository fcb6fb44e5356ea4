#include "app/models/desktop/open_locations.h"

#include <sys/stat.h>

#include <string>
#include <unordered_map>

#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "core/paths/file_uri.h"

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

// The locations of one request that share a folder: they are shown in one tab.
struct Group {
    Path folder;
    std::vector<Path> files;    // to select; empty when only the folder was asked for
    std::size_t locations = 0;  // how many of the request's locations it holds
};

// A folder as compared with other requests and tabs: "a/./b/" is "a/b".
std::string folderKey(const Path& folder) { return withoutTrailingSeparator(folder.lexically_normal()).native(); }

std::vector<Group> groupByFolder(const std::vector<OpenLocations::Located>& locations)
{
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> byFolder;
    for (const auto& [given, file] : locations) {
        const Path location = withoutTrailingSeparator(given);
        const Path folder = file ? location.parent_path() : location;
        const auto [found, added] = byFolder.try_emplace(folderKey(folder), groups.size());
        if (added)
            groups.push_back({folder, {}, 0});
        Group& group = groups[found->second];
        ++group.locations;
        if (file)
            group.files.push_back(location);
    }
    return groups;
}

TabModel* tabShowing(const PaneModel& pane, const std::string& key)
{
    for (TabModel* tab : pane.tabs())
        if (folderKey(tab->currentDirectory()) == key)
            return tab;
    return nullptr;
}

}  // namespace

std::vector<OpenLocations::Located> OpenLocations::locate(const std::vector<Path>& locations)
{
    std::vector<Located> located;
    located.reserve(locations.size());
    for (const Path& location : locations)
        located.push_back({location, isFile(withoutTrailingSeparator(location))});
    return located;
}

OpenLocations::Outcome OpenLocations::show(PaneModel& pane, const std::vector<Path>& locations, bool showHidden,
                                           Placement placement)
{
    return show(pane, locate(locations), showHidden, placement);
}

OpenLocations::Outcome OpenLocations::show(PaneModel& pane, const std::vector<Located>& locations, bool showHidden,
                                           Placement placement)
{
    const std::vector<Group> groups = groupByFolder(locations);
    // Each group shown, with its tab; null for the tabs still to be added.
    std::vector<std::pair<const Group*, TabModel*>> shown;
    std::vector<Path> newFolders;
    Outcome outcome;
    for (const Group& group : groups) {
        TabModel* tab = tabShowing(pane, folderKey(group.folder));
        if (!tab && shown.empty() && placement == Placement::firstInActiveTab) {
            tab = pane.activeTab();
            if (group.files.empty())
                tab->navigate(group.folder);
        }
        if (!tab && newFolders.size() >= maxNewTabs) {
            outcome.leftOut += group.locations;
            continue;
        }
        if (!tab)
            newFolders.push_back(group.folder);
        shown.emplace_back(&group, tab);
    }
    const std::vector<TabModel*> added = pane.addTabs(newFolders, showHidden);
    auto next = added.begin();
    for (auto& [group, tab] : shown) {
        if (!tab)
            tab = *next++;
        // Selecting waits for the folder's listing.
        if (!group->files.empty())
            tab->reveal(group->files);
    }
    if (!shown.empty())
        pane.setActiveTabID(shown.back().second->id());
    return outcome;
}

}  // namespace corvane
