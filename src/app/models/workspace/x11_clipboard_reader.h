#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QByteArray>

namespace corvane {

// Reads another program's X11 CLIPBOARD selection on a thread of its own,
// over a connection of its own to the X server. Asking the owner is a round
// trip to that program, which may be slow, stopped, or die half-way through
// its answer; Qt's own clipboard asks synchronously on the UI thread and
// waits seconds for such an owner. Here nobody but the reader's thread waits.
//
// One read runs at a time; a newer request ends the one running (its answer
// would be stale) and replaces one not yet started. Each read asks with its
// own time and property, so an owner's late answer to an ended read is never
// taken for the current one's. All members may be called
// from any thread; `done` runs on the reader's thread.
class X11ClipboardReader {
public:
    struct Answer {
        std::uint64_t ticket = 0;
        // False when the owner did not answer in time or went away mid-answer.
        bool answered = false;
        // The asked-for formats the owner offers, with their data.
        std::map<QByteArray, QByteArray> data;
    };
    using Done = std::function<void(const Answer&)>;

    // A reader on `display` (as in $DISPLAY), giving an owner `timeout` to
    // answer a request; null when the display cannot be reached.
    static std::unique_ptr<X11ClipboardReader> open(const QByteArray& display, std::chrono::milliseconds timeout);
    ~X11ClipboardReader();
    X11ClipboardReader(const X11ClipboardReader&) = delete;
    X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

    // Asks the owner which formats it offers, then reads those of `formats`
    // it has, in order. `ticket` names the request in its answer.
    void read(std::uint64_t ticket, std::vector<QByteArray> formats, Done done);
    // The answer to `ticket` if it arrives within `wait`.
    std::optional<Answer> waitFor(std::uint64_t ticket, std::chrono::milliseconds wait);

private:
    struct Job {
        std::uint64_t ticket = 0;
        std::vector<QByteArray> formats;
        Done done;
    };
    struct Connection;

    X11ClipboardReader(std::unique_ptr<Connection> connection, std::chrono::milliseconds timeout);
    void run();
    Answer fetch(const Job& job);

    std::unique_ptr<Connection> m_connection;  // only the reader's thread uses it
    const std::chrono::milliseconds m_timeout;
    std::mutex m_mutex;
    std::condition_variable m_wake;      // a job or the end
    std::condition_variable m_answered;  // a new m_last
    std::optional<Job> m_job;
    std::optional<Answer> m_last;
    bool m_stop = false;
    std::atomic<bool> m_superseded{false};  // a newer job waits: end the current one
    std::thread m_thread;
};

}  // namespace corvane
