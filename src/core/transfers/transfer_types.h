#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/listing/file_item.h"

namespace corvane {

// What a copy or move does when the destination name is already taken.
enum class ConflictResolution {
    replace,   // the existing item goes to the trash, the source takes its name
    keepBoth,  // the source arrives under a free " copy" name
    skip,      // nothing is transferred
};

// The result of one copy or move with conflict handling.
class TransferOutcome {
public:
    // The item now exists at `url` (under keepBoth, the new name).
    static TransferOutcome completed(Path url) { return TransferOutcome(std::move(url)); }
    // Nothing was transferred.
    static TransferOutcome skipped() { return TransferOutcome(); }

    bool isCompleted() const { return m_completed; }
    bool isSkipped() const { return !m_completed; }
    // The destination of a completed transfer; empty when skipped.
    const Path& url() const { return m_url; }

    bool operator==(const TransferOutcome&) const = default;

private:
    TransferOutcome() = default;
    explicit TransferOutcome(Path url) : m_completed(true), m_url(std::move(url)) {}

    bool m_completed = false;
    Path m_url;
};

// Progress and cancellation for a long copy or move, passed by pointer (null:
// neither). Both members are used on the thread that runs the operation.
struct CopyControl {
    // Bytes of file data done so far by this one call (monotonic, ending at the
    // item's transferByteCount). Called after every file and every chunk of a
    // large file (at most 16 MiB apart), so it may be called very often:
    // throttle in the callback. A move within one file system reports nothing.
    std::function<void(std::int64_t bytesDone)> onBytes;
    // Checked before every file and every chunk. Once it reads true the
    // operation removes what it had written, leaves the source as it was, and
    // throws filesystem_error with std::errc::operation_canceled.
    const std::atomic<bool>* cancel = nullptr;
};

}  // namespace corvane
