#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "core/listing/file_item.h"
#include "app/models/workspace/x11_clipboard_reader.h"
#include "core/paths/file_uri.h"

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
// Under X11 the owner is asked on a reader thread (X11ClipboardReader) as soon
// as the clipboard changes hands, and the UI thread waits for the answer at
// most briefly; elsewhere (Wayland, offscreen) Qt's clipboard is asked.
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
        // Still being asked: nothing is known yet; contentsKnown follows.
        bool pending = false;
    };

    explicit Pasteboard(QObject* parent = nullptr);
    ~Pasteboard() override;

    // Asks other programs through `reader` from now on (null: through Qt's
    // clipboard). The X11 platform gets one on $DISPLAY by default.
    void setForeignReader(std::unique_ptr<X11ClipboardReader> reader);

    int changeCount() const { return m_changeCount; }
    void writeFiles(const std::vector<Path>& paths, bool cut);
    void writeText(const QString& text);
    // Plain text given as bytes, so paths that are not valid UTF-8 keep them.
    void writeTextBytes(const QByteArray& text);
    void clear();
    // The clipboard's files; asks the owner only the first time after a
    // change. May be pending while a reader asks another program: it waits
    // for the answer at most `briefWait`, so a silent owner never holds up
    // the caller longer.
    const Contents& contents();
    bool contentsPending() const { return m_contents && m_contents->pending; }
    // The files on the clipboard (empty when it holds none) and whether the
    // program that put them there marked them as cut.
    FileUri::FileList readFiles() { return contents().files; }
    // Whether the owner failed to answer the last time it was asked, without
    // asking again.
    bool ownerDidNotAnswer() const { return m_contents && !m_contents->pending && !m_contents->answered; }

    // An empty answer that took at least this long is taken as no answer (a
    // real answer comes back in milliseconds; the display server gives up on
    // a silent owner after seconds).
    void setNoAnswerAfter(std::chrono::milliseconds wait) { m_noAnswerAfter = wait; }

    static constexpr std::chrono::milliseconds briefWait{40};

signals:
    void changed();
    // A pending read of the current contents has its answer.
    void contentsKnown();

private:
    void bump();
    Contents ask() const;
    bool askedByReader() const;
    void startReading();
    void takeAnswer(const X11ClipboardReader::Answer& answer);

    int m_changeCount = 0;
    std::optional<Contents> m_contents;  // for the current change; empty until asked
    std::chrono::milliseconds m_noAnswerAfter{1000};
    std::unique_ptr<X11ClipboardReader> m_reader;
    std::uint64_t m_ticket = 0;  // names the current change's read
};

}  // namespace corvane
