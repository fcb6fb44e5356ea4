/*
 * Resolves the typed path bytes with PathClipboardService on the work pool and emits resolved only
 * for the newest request; each resolve() and cancel() advance the generation.
 */
#include "app/models/workspace/path_entry_model.h"

#include "app/models/support/async.h"

namespace corvane {

PathEntryModel::PathEntryModel(PathClipboardService resolver, QObject* parent)
    : QObject(parent), m_resolver(std::move(resolver))
{
}

void PathEntryModel::resolve(const QByteArray& typed)
{
    // An older answer finds the counter moved on and is dropped without a signal.
    const std::uint64_t generation = ++m_generation;
    runInBackground(
        this,
        [resolver = m_resolver, typed] { return resolver.resolve(std::string_view(typed.constData(), typed.size())); },
        [this, generation](const std::optional<PathClipboardService::Resolution>& resolution) {
            if (generation == m_generation)
                emit resolved(resolution);
        });
}

}  // namespace corvane
