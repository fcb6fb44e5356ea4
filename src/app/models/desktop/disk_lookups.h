#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QObject>

#include "app/models/desktop/open_locations.h"
#include "app/models/workspace/summaries.h"

namespace corvane {

// Questions a window asks of the disk (which may be a stalled mount), read
// off the UI thread. Each answer is handed to `done` on the UI thread while
// this object lives; a window that needs only the newest answer of a kind
// checks its own generation in `done`. UI thread only.
class DiskLookups : public QObject {
    Q_OBJECT
public:
    using Located = std::vector<OpenLocations::Located>;

    explicit DiskLookups(QObject* parent = nullptr);

    // What each location is (see OpenLocations::locate).
    void locate(std::vector<Path> locations, std::function<void(const Located&)> done);
    // The item's details through `read`, absent when unreadable.
    void readInfo(InfoReader read, Path url, std::function<void(std::optional<FileInfo>)> done);
};

}  // namespace corvane
