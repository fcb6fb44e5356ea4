#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "core/listing/file_item.h"

namespace corvane {

struct RemoteLocation;

// Lists one folder under a GVfs mount through GIO's asynchronous enumeration
// (batches of entries straight from the server's daemon), not through the
// FUSE folder, which asks for each entry separately. The items carry FUSE
// paths (`folder`/name), so the rest of the app treats them as any other.
// Made, run and destroyed on the UI thread; callbacks come from its event
// loop. Destroying it cancels the listing, and `done` is then never called.
class GioListing {
public:
    // `done` gets the items, or the reason they could not be listed.
    using Done = std::function<void(std::optional<FileItemList> items, QString error)>;

    GioListing(const RemoteLocation& location, const Path& folder, bool showHidden, Done done);
    ~GioListing();
    GioListing(const GioListing&) = delete;
    GioListing& operator=(const GioListing&) = delete;

    static constexpr int batchSize = 1000;

private:
    struct State;
    std::shared_ptr<State> m_state;  // shared with the running chain of callbacks
};

}  // namespace corvane
