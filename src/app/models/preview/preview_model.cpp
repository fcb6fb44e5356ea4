/*
 * Loads one file's preview in the background and keeps only the newest result. Each load() bumps a
 * generation counter, and a finished load whose generation is stale is discarded.
 */
#include "app/models/preview/preview_model.h"

#include "app/models/support/async.h"

namespace corvane {

PreviewModel::PreviewModel(QObject* parent) : QObject(parent) {}

void PreviewModel::load(const Path& file, QSize bound)
{
    // This compares against the requested file, so a repeat request while that file is still
    // loading is ignored too.
    if (m_url == file)
        return;
    m_url = file;
    const quint64 generation = ++m_generation;
    m_loading = true;
    runInBackground(
        this, [file, bound] { return loadPreview(file, bound); },
        [this, generation](PreviewContent content) {
            if (generation != m_generation)
                return;  // another file was asked for meanwhile
            m_content = std::move(content);
            m_loading = false;
            ++m_loadCount;
            emit loaded();
        });
}

}  // namespace corvane
