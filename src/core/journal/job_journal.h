#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/listing/file_item.h"

// Each job that changes files writes what it intends and what it has done to
// a journal of its own before the disk changes, so that after a crash or a
// power cut the next start can finish the work or undo it, and so that undo
// outlives the process. A journal is an append-only text file, one record per
// line, each line carrying its own checksum: a line cut short by a crash is
// the last one and is ignored; a damaged line anywhere else refuses the whole
// journal. Paths are stored byte-exact (percent-escaped), never through text.
namespace corvane {

enum class JournalKind { copy, move, extract, rename };

// How a job ended, once it did: a journal without an end is interrupted work.
enum class JournalEnd { none, finished, cancelled, failed };

// What a conflict was answered for one item (ConflictResolution's values,
// kept apart so that this folder depends on nothing else of the core).
enum class JournalResolution { replace, keepBoth, skip };

// One top-level item of a job, with the phases it reached.
struct JournalItem {
    Path source;                  // copy, move, extract: the item or archive
    std::int64_t sourceSize = -1;  // regular files: size and time when the job began
    std::int64_t sourceTimeNs = 0;
    std::int64_t bytes = -1;      // the item's file data as measured; -1: not measured
    std::optional<JournalResolution> resolution;
    Path temporary;               // the hidden name it is written under
    Path replacing;               // the item whose name it takes, on its way to the trash
    Path replaced;                // where that item lies in the trash
    Path placed;                  // its final name, once it has one
    std::int64_t placedSize = 0;  // a file's size; a folder's bytes of files below it
    std::int64_t placedTimeNs = 0;
    std::uint64_t placedInode = 0;
    // Device and birth time (ctime where the file system keeps none) of the
    // placed item: an inode number alone is given out again once freed.
    // 0 in journals that did not record them.
    std::uint64_t placedDevice = 0;
    std::int64_t placedBirthNs = 0;
    bool durable = false;         // placed and flushed to the disk
    bool removing = false;        // a move began removing its source
    bool removed = false;         // ... and finished
    // A bulk rename: `source` is the old path; the item goes first to
    // `temporary`, then to `newName` in the same folder.
    std::string newName;
    std::uint64_t sourceInode = 0;
};

// A folder the job works in, as it was when the job began: a disk not
// mounted leaves its mount point at the same path, a different folder.
struct JournalFolder {
    Path path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// A journal as read back.
struct JournalRecord {
    Path file;
    std::string id;  // also carried in the job's temporary names
    JournalKind kind = JournalKind::copy;
    std::int64_t startedNs = 0;  // wall clock
    Path destination;
    std::vector<JournalItem> items;
    std::vector<JournalFolder> folders;
    // An extraction: how names of legacy zip archives were decoded.
    std::string legacyNames;
    // A bulk rename's whole plan is written: until then nothing was renamed.
    bool planned = false;
    bool parked = false;  // a bulk rename has moved every item to its temporary name
    JournalEnd end = JournalEnd::none;
    bool undone = false;  // undo has reversed the job since it ended
    // A job is still writing it (in this process or another): no interrupted
    // work, whatever it says so far.
    bool live = false;

    // Work a crash stopped half-way; a bulk rename killed while writing its
    // plan had not begun and is no interrupted work.
    bool interrupted() const
    {
        return !live && end == JournalEnd::none && (kind != JournalKind::rename || planned);
    }
};

namespace Journal {

// Where journals live: $XDG_STATE_HOME/corvane/jobs, or
// ~/.local/state/corvane/jobs. Created (mode 0700) on first use.
Path folder();

// A fresh job id: 16 lower-case hex digits.
std::string newId();

// A hidden temporary name carrying the job's id, so that leftovers can be
// matched to their job even when its journal is elsewhere or gone:
// `prefix` (".cvcopy-", ".cvextract-", ".cvrename-"), the id, "-" and `tail`.
std::string temporaryName(std::string_view prefix, std::string_view id, std::string_view tail);

// The job id a temporary name carries; empty for any other name (and for
// temporaries older journals did not tag).
std::string idOfTemporary(std::string_view name);

// Reads and checks one journal. Throws std::runtime_error with a message
// naming the file and the fault when it is not a regular file of this user,
// too large, from another version or user, damaged, or names paths a job of
// its kind could not have written (relative ones, "..", temporaries outside
// the destination or not tagged with its id, renames out of their folder).
JournalRecord read(const Path& file);

// Every journal in `folder`, oldest first; those refused are listed with
// their message and left alone.
struct Refused {
    Path file;
    std::string message;
};
struct Listing {
    std::vector<JournalRecord> records;
    std::vector<Refused> refused;
};
Listing readAll(const Path& folder);

// Removes ended journals beyond the newest `keep` (their undo is forgotten).
void prune(const Path& folder, std::size_t keep);

}  // namespace Journal

// Writes one job's journal, holding a lock on it for as long as it is open,
// so that no other process (nor a start-up read in this one) takes a running
// job for an interrupted one. Records go to the file with one write each (a
// killed process loses nothing written); sync() makes them survive a power
// cut and is called by the job before the steps that need it: before the
// first change, before sources are removed or replaced items trashed, and
// before the job says it is done. A journal that cannot be written never
// stops the job: it then records nothing, and ok() says so.
class JobJournal {
public:
    // A new journal in `folder` (Journal::folder() when empty).
    JobJournal(JournalKind kind, const Path& destination, const Path& folder = {});
    // Appends to an existing journal (to record that it was undone, or how
    // its recovery ended). A line a crash cut short is cut off first, so
    // that what follows stays readable. Not ok() while a job in another
    // process holds the journal; in this process, writers share it.
    static JobJournal reopen(const JournalRecord& record);
    ~JobJournal();
    JobJournal(JobJournal&& other) noexcept;
    JobJournal& operator=(JobJournal&&) = delete;
    JobJournal(const JobJournal&) = delete;
    JobJournal& operator=(const JobJournal&) = delete;

    const std::string& id() const { return m_id; }
    const Path& file() const { return m_file; }
    bool ok() const { return m_fd >= 0; }

    void source(std::size_t item, const Path& path, std::int64_t size = -1, std::int64_t timeNs = 0);
    void bytes(std::size_t item, std::int64_t bytes);
    void resolution(std::size_t item, JournalResolution resolution);
    void copying(std::size_t item, const Path& temporary);
    void replacing(std::size_t item, const Path& destination);
    void replaced(std::size_t item, const Path& inTrash);
    void placed(std::size_t item, const Path& path, std::int64_t size, std::int64_t timeNs, std::uint64_t inode,
                std::uint64_t device = 0, std::int64_t birthNs = 0);
    // The identity of a folder the job works in (nothing when it cannot be
    // read).
    void folder(const Path& path);
    void legacyNames(std::string_view encoding);
    void durable(std::size_t item);
    void removing(std::size_t item);
    void removed(std::size_t item);
    void plan(std::size_t item, const Path& old, std::string_view temporaryName, std::string_view newName,
              std::uint64_t inode);
    void planned();
    void parked();
    void ended(JournalEnd end);
    void undone();

    // fdatasync of the journal (records held back are written first);
    // false when it failed or nothing is written.
    bool sync();

    // Records appended between hold() and release() go to the file with one
    // write at release() (or sync()): a job of many items writes its list,
    // or marks them all durable, in one call instead of one per item. Only
    // for records whose loss with a crash before release() is harmless.
    void hold();
    void release();

private:
    JobJournal() = default;
    void append(std::string line);
    void write(const std::string& lines);

    std::string m_id;
    Path m_file;
    int m_fd = -1;
    bool m_folderSynced = false;
    bool m_held = false;
    std::string m_pending;
};

}  // namespace corvane
