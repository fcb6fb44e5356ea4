#pragma once

#include <cstdint>
#include <optional>

#include <QObject>

#include "app/models/workspace/summaries.h"

namespace corvane {

// The free space of the volume a folder is on, read off the UI thread (a
// slow or hung mount never stalls the window). Only the newest request's
// answer is kept; one for an older request, or one asked before reset(),
// is dropped. UI thread only.
class FreeSpaceModel : public QObject {
    Q_OBJECT
public:
    // `read` runs on the work pool.
    explicit FreeSpaceModel(CapacityReader read = readAvailableCapacity, QObject* parent = nullptr);

    void request(const Path& folder);
    // Forgets the value and any answer still on its way.
    void reset();
    // Bytes free; absent while unknown.
    const std::optional<std::int64_t>& capacity() const { return m_capacity; }

signals:
    void capacityChanged();

private:
    void setCapacity(std::optional<std::int64_t> capacity);

    CapacityReader m_read;
    std::optional<std::int64_t> m_capacity;
    std::uint64_t m_generation = 0;
};

}  // namespace corvane
