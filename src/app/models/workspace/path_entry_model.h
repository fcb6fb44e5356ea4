#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QObject>

#include "core/filesystem/path_clipboard_service.h"

namespace corvane {

// What the path typed into a path bar names, asked of the disk off the UI
// thread (it may be a stalled mount). Only the newest request is answered;
// an answer for an older one, or one asked before cancel(), is dropped.
// UI thread only.
class PathEntryModel : public QObject {
    Q_OBJECT
public:
    explicit PathEntryModel(PathClipboardService resolver = PathClipboardService(), QObject* parent = nullptr);

    // `typed` holds the text's bytes as the user typed them.
    void resolve(const QByteArray& typed);
    void cancel() { ++m_generation; }

signals:
    void resolved(const std::optional<corvane::PathClipboardService::Resolution>& resolution);

private:
    PathClipboardService m_resolver;
    std::uint64_t m_generation = 0;
};

}  // namespace corvane
