/*
 * Each lookup runs through runInBackground with this object as context, so the blocking disk read
 * happens on the background pool and only its result comes back to `done`.
 */
#include "app/models/desktop/disk_lookups.h"

#include "app/models/support/async.h"

namespace corvane {

DiskLookups::DiskLookups(QObject* parent) : QObject(parent) {}

void DiskLookups::locate(std::vector<Path> locations, std::function<void(const Located&)> done)
{
    runInBackground(
        this, [locations = std::move(locations)] { return OpenLocations::locate(locations); },
        [done = std::move(done)](const Located& located) { done(located); });
}

void DiskLookups::readInfo(InfoReader read, Path url, std::function<void(std::optional<FileInfo>)> done)
{
    // The reader and the URL are moved into the background job; only the optional result crosses
    // back to `done`.
    runInBackground(
        this, [read = std::move(read), url = std::move(url)] { return read(url); },
        [done = std::move(done)](std::optional<FileInfo> info) { done(std::move(info)); });
}

}  // namespace corvane
