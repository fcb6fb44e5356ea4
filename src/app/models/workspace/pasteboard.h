#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include <QObject>

#include "core/file_item.h"
#include "core/file_uri.h"

namespace corvane {

// The system clipboard as the workspace sees it: files in the formats Linux
// file managers exchange (see FileUri), plain text, and a change counter that
// rises on every change of the clipboard by any program, this one included.
// UI thread only.
//
// Reading another program's clipboard is a round trip to that program, which
// may hang (a stopped process keeps owning the clipboard). So the owner is
// asked at most once per change and the answer kept until the next change; an
// owner that stays silent is remembered as such rather than asked again.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    // What the clipboard holds, as far as files go.
    struct Contents {
        FileUri::FileList files;
        // False when the owner did not answer: nothing is known then.
        bool answered = true;
        // Written by this process, so not another program's say.
        bool ours = false;
    };

    explicit Pasteboard(QObject* parent = nullptr);

    int changeCount() const { return m_changeCount; }
    void writeFiles(const std::vector<Path>& paths, bool cut);
    void writeText(const QString& text);
    // Plain text given as bytes, so paths that are not valid UTF-8 keep them.
    void writeTextBytes(const QByteArray& text);
    void clear();
    // The clipboard's files; asks the owner only the first time after a change.
    const Contents& contents();
    // The files on the clipboard (empty when it holds none) and whether the
    // program that put them there marked them as cut.
    FileUri::FileList readFiles() { return contents().files; }
    // Whether the owner failed to answer the last time it was asked, without
    // asking again.
    bool ownerDidNotAnswer() const { return m_contents && !m_contents->answered; }

    // An empty answer that took at least this long is taken as no answer (a
    // real answer comes back in milliseconds; the display server gives up on
    // a silent owner after seconds).
    void setNoAnswerAfter(std::chrono::milliseconds wait) { m_noAnswerAfter = wait; }

signals:
    void changed();

private:
    void bump();
    Contents ask() const;

    int m_changeCount = 0;
    std::optional<Contents> m_contents;  // for the current change; empty until asked
    std::chrono::milliseconds m_noAnswerAfter{1000};
};

}  // namespace corvane
