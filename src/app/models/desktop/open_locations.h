#pragma once

#include <filesystem>
#include <vector>

#include <QByteArrayView>

#include "core/listing/file_item.h"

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

// One request opens at most this many new tabs: a request naming thousands of
// folders would otherwise bury the pane (and take minutes to build).
constexpr std::size_t maxNewTabs = 20;

// What showing a request did.
struct Outcome {
    // Locations not shown because the request needed more than maxNewTabs new tabs.
    std::size_t leftOut = 0;
    bool operator==(const Outcome&) const = default;
};

// Shows each location in `pane`: a folder opens, a file opens its folder
// with the file selected once listed, a missing location shows the tab's
// error. Locations of one folder share one tab, and a tab of the pane that
// already shows that folder is used instead of a new one. The new tabs are
// added in one batch; the last tab shown becomes the active one. Asks the
// disk what each location is (see locate), so not for the UI thread.
Outcome show(PaneModel& pane, const std::vector<Path>& locations, bool showHidden, Placement placement);

// A location of a request and whether it names a file (rather than a folder
// or nothing).
struct Located {
    Path location;
    bool isFile = false;
};

// Asks the disk what each location is. It may be a stalled mount: never on
// the UI thread.
std::vector<Located> locate(const std::vector<Path>& locations);

// As show() above, with what the locations are already known, so it does not
// touch the disk: the form for the UI thread.
Outcome show(PaneModel& pane, const std::vector<Located>& locations, bool showHidden, Placement placement);

}  // namespace OpenLocations

}  // namespace corvane
