/*
 * Reads a folder's free space on the work pool and keeps an answer only if no later request() or
 * reset() came meanwhile; setCapacity notifies only on a real change.
 */
#include "app/models/workspace/free_space_model.h"

#include "app/models/support/async.h"

namespace corvane {

FreeSpaceModel::FreeSpaceModel(CapacityReader read, QObject* parent) : QObject(parent), m_read(std::move(read)) {}

void FreeSpaceModel::request(const Path& folder)
{
    // After two quick requests, only the second one's answer still matches the counter.
    const std::uint64_t generation = ++m_generation;
    runInBackground(
        this, [read = m_read, folder] { return read(folder); },
        [this, generation](std::optional<std::int64_t> capacity) {
            if (generation == m_generation)
                setCapacity(capacity);
        });
}

void FreeSpaceModel::reset()
{
    ++m_generation;
    setCapacity(std::nullopt);
}

void FreeSpaceModel::setCapacity(std::optional<std::int64_t> capacity)
{
    if (m_capacity == capacity)
        return;
    m_capacity = capacity;
    emit capacityChanged();
}

}  // namespace corvane
