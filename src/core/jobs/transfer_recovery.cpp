// Resume, Roll Back and Discard of a copy or move that a crash or a power
// cut interrupted, from what its journal says each item reached.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "core/filesystem/durable.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/support/handles.h"
#include "core/jobs/recovery.h"
#include "core/jobs/transfer_work.h"
#include "core/transfers/item_transfer.h"
#include "core/transfers/verify_copy.h"
#include "core/trash/trash.h"
#include "core/trash/trash_contents.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

std::optional<struct stat> statOf(const Path& path)
{
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

bool holdsName(const Path& path)
{
    return statOf(path).has_value();
}

ConflictResolution resolutionOf(JournalResolution resolution)
{
    switch (resolution) {
    case JournalResolution::replace:
        return ConflictResolution::replace;
    case JournalResolution::keepBoth:
        return ConflictResolution::keepBoth;
    case JournalResolution::skip:
        break;
    }
    return ConflictResolution::skip;
}

// A move within one file system renames its items: no temporary.
bool renamed(const JournalRecord& record, const JournalItem& item)
{
    return record.kind == JournalKind::move && item.temporary.empty();
}

// The placed item has all the bytes the job wrote: a power cut before they
// were flushed can leave files of the right names but short or empty, and
// of the right size with zeros inside (a file's length may reach the disk
// before its data), so what is not known to be on the disk is read back.
bool arrivedWhole(const JournalItem& item, const JobControl* control)
{
    const auto st = statOf(item.placed);
    if (!st)
        return false;
    if (S_ISREG(st->st_mode) && st->st_size != item.placedSize)
        return false;
    if (S_ISDIR(st->st_mode) && ItemTransfer::byteCount({item.placed}) != item.placedSize)
        return false;
    if (item.durable)
        return true;
    try {
        ItemTransfer::verifyCopy(item.source, item.placed, item.placed, control);
    } catch (const fs::filesystem_error& error) {
        if (error.code() != make_error_code(Error::copyDiffers)
            && error.code() != make_error_code(Error::copySourceChanged))
            throw;
        return false;
    }
    return true;
}

// The placed name still holds the item the job put there. Inode numbers are
// given out again as soon as they are freed, so the device and birth time
// must match too; older journals recorded the inode alone.
bool holdsPlacedItem(const JournalItem& item)
{
    const auto st = statOf(item.placed);
    if (!st || item.placedInode == 0 || st->st_ino != item.placedInode)
        return false;
    if (item.placedDevice == 0)
        return true;
    const ItemIdentity found = identityAt(item.placed);
    return found.device == item.placedDevice && found.birthNs == item.placedBirthNs;
}

// The placed item is still the one the job placed, not changed since (a
// folder's time does not show edits inside it, so its identity must hold).
bool stillAsPlaced(const JournalItem& item)
{
    const auto st = statOf(item.placed);
    return holdsPlacedItem(item) && nanosecondsOf(st->st_mtim) == item.placedTimeNs;
}

// A path as the trash may have recorded it: one trash keeps it as given,
// another with its folder's links resolved.
Path normalisedPath(const Path& path)
{
    Path clean = path.lexically_normal();
    if (!clean.has_filename())
        clean = clean.parent_path();
    char* real = ::realpath(clean.parent_path().c_str(), nullptr);
    if (real == nullptr)
        return clean;
    Path resolved = Path(real) / clean.filename();
    std::free(real);
    return resolved;
}

// The source is the regular file the job measured, so a partial copy of it
// may be continued rather than started again.
bool sourceUnchanged(const JournalItem& item)
{
    const auto st = statOf(item.source);
    return st && S_ISREG(st->st_mode) && st->st_size == item.sourceSize
        && nanosecondsOf(st->st_mtim) == item.sourceTimeNs;
}

// Where a replaced item lies in the trash when the journal did not get to
// say: the newest trash entry for its path made since the job began.
Path findInTrash(const Path& original, std::int64_t startedNs)
{
    // Deletion dates are whole local seconds.
    const std::int64_t since = startedNs / 1'000'000'000 - 1;
    const Path wanted = normalisedPath(original);
    Path found;
    std::int64_t foundAt = since;
    for (const Trash::TrashedItem& item :
         Trash::list(Trash::userTrashFolders(), nullptr, Trash::FolderSizes::later)) {
        if (item.deletedAt && *item.deletedAt >= foundAt && normalisedPath(item.originalPath) == wanted) {
            found = item.location;
            foundAt = *item.deletedAt;
        }
    }
    return found;
}

Path trashedItem(const JournalRecord& record, const JournalItem& item)
{
    if (!item.replaced.empty() || item.replacing.empty())
        return item.replaced;
    return findInTrash(item.replacing, record.startedNs);
}

// Puts the item a Replace trashed back under its name, when the name is free.
void restoreReplaced(const JournalRecord& record, const JournalItem& item)
{
    if (item.replacing.empty() || holdsName(item.replacing))
        return;
    const Path trashed = trashedItem(record, item);
    if (!trashed.empty() && holdsName(trashed))
        Trash::restore(trashed, item.replacing);
}

// Removes at a moved item's source what is whole at its destination: files
// of the same size and time (the copy took its source's time; another time
// is an edit since, kept and listed as skipped), links and the like,
// folders once emptied. True when nothing is left at the source.
bool removeArrived(Job& job, const Path& source, const Path& placed)
{
    const auto from = statOf(source);
    if (!from)
        return true;
    const auto to = statOf(placed);
    if (!to || (from->st_mode & S_IFMT) != (to->st_mode & S_IFMT))
        return false;
    if (S_ISDIR(from->st_mode)) {
        bool emptied = true;
        for (const fs::directory_entry& entry : fs::directory_iterator(source))
            emptied &= removeArrived(job, entry.path(), placed / entry.path().filename());
        if (emptied && ::rmdir(source.c_str()) != 0 && errno != ENOENT)
            throwErrno("cannot remove", source);
        return emptied;
    }
    if (S_ISREG(from->st_mode) && from->st_size != to->st_size)
        return false;
    if (S_ISREG(from->st_mode) && nanosecondsOf(from->st_mtim) != nanosecondsOf(to->st_mtim)) {
        job.addSkipped({source, std::make_exception_ptr(fs::filesystem_error(
                                    "changed since copied", source, make_error_code(Error::leftAtSource)))});
        return false;
    }
    if (::unlink(source.c_str()) != 0 && errno != ENOENT)
        throwErrno("cannot remove", source);
    return true;
}

// Runs `step` for `item`, asking what to do when it fails, as any job does.
// False when the user skipped the item.
template <typename Step>
bool withQuestions(Job& job, const Path& item, Step step)
{
    for (;;) {
        try {
            step();
            return true;
        } catch (const std::exception&) {
            if (job.isCancelled())
                throw;
            switch (job.ask(ErrorQuestion{item, std::current_exception()})) {
            case ErrorAnswer::retry:
                continue;
            case ErrorAnswer::skip:
            case ErrorAnswer::skipAll:
                job.addSkipped({item, std::current_exception()});
                return false;
            case ErrorAnswer::cancel:
                job.cancel();
                throw;
            }
        }
    }
}

// Flushes the destination's file system, then journals as durable the
// items recovery itself placed.
void makeDurable(const Path& folder, JobJournal& journal, const std::vector<std::size_t>& items)
{
    if (items.empty())
        return;
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid() || ::syncfs(fd.get()) != 0)
        throwErrno("cannot write", folder);
    for (const std::size_t index : items)
        journal.durable(index);
}

// A moved item placed whole leaves its source: once its copy is on the
// disk, and journaled before and after, so that recovery never removes a
// source whose copy a power cut could still take.
void removeMovedSource(Job& job, const JournalRecord& record, std::size_t i, JobJournal& journal)
{
    const JournalItem& item = record.items[i];
    if (!item.durable)
        makeDurable(record.destination, journal, {i});
    journal.removing(i);
    journal.sync();
    removeArrived(job, item.source, item.placed);
    journal.removed(i);
}

class Resume {
public:
    Resume(Job& job, const JournalRecord& record, JobJournal& journal) : m_job(job), m_record(record), m_journal(journal)
    {
    }

    void run()
    {
        try {
            for (std::size_t i = 0; i < m_record.items.size(); ++i) {
                m_job.checkpoint(m_record.items[i].source);
                withQuestions(m_job, m_record.items[i].source, [&] { prepare(i); });
            }
            makeDurable(m_record.destination, m_journal, m_durable);
        } catch (...) {
            m_journal.ended(m_job.isCancelled() ? JournalEnd::cancelled : JournalEnd::failed);
            m_journal.sync();
            throw;
        }
        continueTransfer(m_job, m_journal, std::move(m_pending), m_record.destination);
    }

private:
    // Deals with what the interrupted run left of item `i`, and lists the
    // item as pending when it has to come (again).
    void prepare(std::size_t i)
    {
        const JournalItem& item = m_record.items[i];
        if (item.resolution == JournalResolution::skip || item.removed)
            return;
        if (!item.replacing.empty() && item.replaced.empty() && !holdsName(item.replacing)) {
            if (const Path trashed = findInTrash(item.replacing, m_record.startedNs); !trashed.empty())
                m_journal.replaced(i, journalPath(trashed));
        }
        // A rename is whole once done, and the final flush makes it last.
        if (!item.placed.empty() && renamed(m_record, item))
            return;
        if (!item.placed.empty() && holdsName(item.placed)) {
            const JobControl control = m_job.control(m_job.bytesDone());
            if (item.durable || arrivedWhole(item, &control)) {
                finishPlaced(i);
                return;
            }
            // A power cut took part of what was placed: it comes again. What
            // is under the name may be the user's by now, so it goes to the
            // trash, and only when it is surely the job's.
            if (holdsPlacedItem(item))
                Trash::moveToTrash(item.placed);
        }
        if (holdsName(item.temporary)) {
            if (m_record.kind == JournalKind::copy && sourceUnchanged(item) && continuable(item)) {
                continuePartial(i);
                return;
            }
            ItemTransfer::removeTree(item.temporary, ItemTransfer::Permissions::makeWritable);
        }
        std::optional<ConflictResolution> resolution;
        if (item.resolution)
            resolution = resolutionOf(*item.resolution);
        m_pending.push_back({i, item.source, resolution});
    }

    static bool continuable(const JournalItem& item)
    {
        const auto st = statOf(item.temporary);
        return st && S_ISREG(st->st_mode) && st->st_size <= item.sourceSize;
    }

    void finishPlaced(std::size_t i)
    {
        const JournalItem& item = m_record.items[i];
        if (m_record.kind == JournalKind::copy) {
            if (!item.durable)
                m_durable.push_back(i);
            return;
        }
        // A move across file systems: the copy must be on the disk before
        // the source goes.
        removeMovedSource(m_job, m_record, i, m_journal);
    }

    // The rest of a regular file's partial copy, then its name, as the
    // conflict for it was answered (or is asked now).
    void continuePartial(std::size_t i)
    {
        const JournalItem& item = m_record.items[i];
        const JobControl control = m_job.control(m_job.bytesDone());
        ItemTransfer::continueCopy(item.source, item.temporary, &control);
        Path target = m_record.destination / lastComponent(item.source);
        Path trashed;
        if (holdsName(target)) {
            const ConflictResolution resolution = conflictResolution(i, target);
            if (resolution == ConflictResolution::skip) {
                ItemTransfer::removeTree(item.temporary);
                return;
            }
            if (resolution == ConflictResolution::keepBoth) {
                target = m_record.destination
                         / FileSystemService().uniqueDestinationName(lastComponent(target), m_record.destination);
            } else {
                // As a transfer's Replace: the new item on the disk before
                // the old one leaves its name, where it went recorded at once.
                if (const int error = syncFileSystemOf(item.temporary))
                    throwError(std::error_code(error, std::generic_category()), "cannot write", target);
                m_journal.replacing(i, target);
                m_journal.sync();
                trashed = Trash::moveToTrash(target);
                m_journal.replaced(i, journalPath(trashed));
                m_journal.sync();
            }
        }
        try {
            ItemTransfer::placeTemporary(item.temporary, target);
        } catch (...) {
            if (!trashed.empty())
                Trash::restore(trashed, target);
            throw;
        }
        const auto st = statOf(target);
        const ItemIdentity identity = identityAt(target);
        m_journal.placed(i, target, st ? st->st_size : 0, st ? nanosecondsOf(st->st_mtim) : 0, st ? st->st_ino : 0,
                         identity.device, identity.birthNs);
        m_durable.push_back(i);
    }

    ConflictResolution conflictResolution(std::size_t i, const Path& existing)
    {
        const JournalItem& item = m_record.items[i];
        if (item.resolution)
            return resolutionOf(*item.resolution);
        const ConflictAnswer answer = m_job.ask(describeConflict(item.source, existing, 1));
        const JournalResolution recorded = answer.resolution == ConflictResolution::replace ? JournalResolution::replace
                                           : answer.resolution == ConflictResolution::keepBoth
                                               ? JournalResolution::keepBoth
                                               : JournalResolution::skip;
        m_journal.resolution(i, recorded);
        return answer.resolution;
    }

    Job& m_job;
    const JournalRecord& m_record;
    JobJournal& m_journal;
    std::vector<RemainingTransfer> m_pending;
    std::vector<std::size_t> m_durable;
};

// Takes item `i` of the job back out: what it placed goes (moved back to
// its source after a rename), its temporary goes, what it replaced returns.
void rollBackItem(const JournalRecord& record, const JournalItem& item)
{
    if (holdsName(item.placed)) {
        if (renamed(record, item)) {
            ItemTransfer::moveItem(item.placed, item.source, nullptr);
        } else if (stillAsPlaced(item)) {
            Trash::moveToTrash(item.placed);
        } else {
            throwError(make_error_code(Error::copyChangedSince), "changed since copied", item.placed);
        }
    }
    if (holdsName(item.temporary))
        ItemTransfer::removeTree(item.temporary, ItemTransfer::Permissions::makeWritable);
    restoreReplaced(record, item);
}

// Removes the item's temporary; an item whose replacement never took its
// name gets its old self back from the trash rather than stay hidden there.
// What a power cut left short or wrong under the final name goes to the
// trash (when surely the job's), its old self returning in its place. An
// item a move placed whole is kept and, as the move would have, goes from
// its source once it is on the disk: kept twice it would be a duplicate.
void discardItem(Job& job, const JournalRecord& record, std::size_t i, JobJournal& journal)
{
    const JournalItem& item = record.items[i];
    if (holdsName(item.temporary))
        ItemTransfer::removeTree(item.temporary, ItemTransfer::Permissions::makeWritable);
    const bool judged = !item.placed.empty() && !renamed(record, item) && !item.removed && holdsName(item.placed);
    const bool whole = judged && arrivedWhole(item, nullptr);
    if (judged && !whole && !item.durable && holdsPlacedItem(item))
        Trash::moveToTrash(item.placed);
    if (item.placed.empty() || !holdsName(item.placed))
        restoreReplaced(record, item);
    if (record.kind == JournalKind::move && whole)
        removeMovedSource(job, record, i, journal);
}

template <typename Undo>
void eachItem(Job& job, const JournalRecord& record, JobJournal& journal, Undo undo)
{
    job.setTotals(int(record.items.size()), 0);
    for (std::size_t i = record.items.size(); i-- > 0;) {
        const JournalItem& item = record.items[i];
        job.checkpoint(item.source);
        try {
            undo(job, record, i, journal);
        } catch (const std::exception&) {
            if (job.isCancelled())
                throw;
            job.addSkipped({item.placed.empty() ? item.source : item.placed, std::current_exception()});
        }
        job.itemDone();
    }
}

}  // namespace

void recoverTransfer(Job& job, const JournalRecord& record, RecoveryChoice choice)
{
    job.setJournalFile(record.file);
    JobJournal journal = JobJournal::reopen(record);
    switch (choice) {
    case RecoveryChoice::resume:
        Resume(job, record, journal).run();
        return;
    case RecoveryChoice::rollBack:
        for (const JournalItem& item : record.items) {
            if (item.removing)
                throw std::runtime_error("the move had begun removing its sources: it can only be resumed");
        }
        eachItem(job, record, journal,
                 [](Job&, const JournalRecord& r, std::size_t i, JobJournal&) { rollBackItem(r, r.items[i]); });
        journal.ended(JournalEnd::cancelled);
        journal.undone();
        break;
    case RecoveryChoice::discard:
        eachItem(job, record, journal, discardItem);
        // What the copy kept must be on the disk before its journal ends
        // (a destination gone since kept nothing).
        if (const int error = syncFileSystemOf(record.destination); error != 0 && error != ENOENT) {
            errno = error;
            throwErrno("cannot write", record.destination);
        }
        journal.ended(JournalEnd::cancelled);
        break;
    }
    journal.sync();
}

std::vector<TransferRecord> transferRecordsOf(const JournalRecord& record)
{
    std::vector<TransferRecord> records;
    for (const JournalItem& item : record.items) {
        if (item.placed.empty())
            continue;
        const auto placedDate = TimePoint(
            std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(item.placedTimeNs)));
        records.push_back({item.source, item.placed, placedDate, item.replaced});
    }
    return records;
}

}  // namespace corvane
