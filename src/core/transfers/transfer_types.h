#pragma once

#include <cstdint>
#include <utility>

#include "core/filesystem/job_control.h"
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
    // The item now exists at `url` (under keepBoth, the new name); under
    // replace, what held the name now lies in the trash at `replaced`.
    static TransferOutcome completed(Path url, Path replaced = {})
    {
        return TransferOutcome(std::move(url), std::move(replaced));
    }
    // Nothing was transferred.
    static TransferOutcome skipped() { return TransferOutcome(); }

    bool isCompleted() const { return m_completed; }
    bool isSkipped() const { return !m_completed; }
    // The destination of a completed transfer; empty when skipped.
    const Path& url() const { return m_url; }
    // The trashed item the transfer replaced; empty when it replaced none.
    const Path& replaced() const { return m_replaced; }

    bool operator==(const TransferOutcome&) const = default;

private:
    TransferOutcome() = default;
    TransferOutcome(Path url, Path replaced) : m_completed(true), m_url(std::move(url)), m_replaced(std::move(replaced))
    {
    }

    bool m_completed = false;
    Path m_url;
    Path m_replaced;
};


}  // namespace corvane
