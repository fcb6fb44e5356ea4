#pragma once

#include <filesystem>
#include <vector>

#include <QByteArrayView>

#include "core/file_item.h"

namespace corvane {

class PaneModel;

// Locations handed to Corvane from outside: command-line arguments and the
// desktop's "show in folder" requests.
namespace OpenLocations {

// A command-line argument as a location: a file:// URI (the desktop entry
// passes %U) or a path, relative ones taken against `workingDirectory`.
// Bytes are kept exactly; nothing for a URI of another scheme or host.
std::optional<Path> fromArgument(QByteArrayView argument, const Path& workingDirectory);

enum class Placement {
    firstInActiveTab,  // the first location replaces the active tab's folder, the rest get new tabs
    newTabs,           // every location gets a new tab
};

// One tab to open: a folder, and the files to select in it (none: the
// folder itself was asked for, or something missing, whose error the tab shows).
struct Group {
    Path folder;
    std::vector<Path> files;
};

// Sorts the locations into tabs: files of one folder share a tab. Asks the
// file system what each location is, so it may block: any thread but the UI's.
std::vector<Group> plan(const std::vector<Path>& locations);

// Opens the groups in `pane`: a folder opens, a file opens its folder with the
// file selected once listed, a missing location shows the tab's error. The
// last tab opened becomes the active one. UI thread.
void open(PaneModel& pane, const std::vector<Group>& groups, bool showHidden, Placement placement);

// plan() on the background pool, then open() on the UI thread (while the pane
// exists). Must be called from the UI thread.
void show(PaneModel& pane, const std::vector<Path>& locations, bool showHidden, Placement placement);

}  // namespace OpenLocations

}  // namespace corvane
