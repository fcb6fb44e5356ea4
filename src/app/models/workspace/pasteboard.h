#pragma once

#include <vector>

#include <QObject>

#include "core/file_item.h"
#include "core/file_uri.h"

namespace corvane {

// The system clipboard as the workspace sees it: files in the formats Linux
// file managers exchange (see FileUri), plain text, and a change counter that
// rises on every change of the clipboard by any program, this one included.
// UI thread only.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    explicit Pasteboard(QObject* parent = nullptr);

    int changeCount() const { return m_changeCount; }
    void writeFiles(const std::vector<Path>& paths, bool cut);
    void writeText(const QString& text);
    // Plain text given as bytes, so paths that are not valid UTF-8 keep them.
    void writeTextBytes(const QByteArray& text);
    void clear();
    // The files on the clipboard (empty when it holds none) and whether the
    // program that put them there marked them as cut.
    FileUri::FileList readFiles() const;

signals:
    void changed();

private:
    void bump();

    int m_changeCount = 0;
};

}  // namespace corvane
