#pragma once

#include <optional>

#include <QObject>
#include <QSize>

#include "app/models/preview/preview_content.h"

namespace corvane {

// What the preview shows: the content of one file, read and decoded off the
// UI thread. Only the newest request is shown; a result for a file asked
// for before it is dropped. Asking again for the file already asked for
// does nothing, so redraws and re-layouts never reload. UI thread only.
class PreviewModel : public QObject {
    Q_OBJECT
public:
    explicit PreviewModel(QObject* parent = nullptr);

    // Loads `file`, pictures decoded at most at `bound` device pixels.
    void load(const Path& file, QSize bound);

    const std::optional<Path>& url() const { return m_url; }
    bool isLoading() const { return m_loading; }
    // The last content loaded; the fallback before any.
    const PreviewContent& content() const { return m_content; }
    int loadCount() const { return m_loadCount; }

signals:
    // A load finished: content() is the newest file's.
    void loaded();

private:
    std::optional<Path> m_url;
    quint64 m_generation = 0;
    bool m_loading = false;
    int m_loadCount = 0;
    PreviewContent m_content;
};

}  // namespace corvane
