// Finishing or undoing an extraction a crash cut short. What was placed is
// believed only while its name holds the item the journal recorded.
#include <dirent.h>

#include <system_error>

#include "core/archive/archive_place.h"
#include "core/filesystem/durable.h"
#include "core/support/handles.h"
#include "core/jobs/recovery.h"
#include "core/trash/trash_contents.h"
#include "core/trash/trash.h"

namespace corvane {

namespace {

void skip(Job& job, const char* what, const Path& item, std::error_code error)
{
    job.addSkipped({item, std::make_exception_ptr(std::filesystem::filesystem_error(what, item, error))});
}

// Every staging folder of the job in its destination: each attempt made one.
void removeStaging(Job& job, const JournalRecord& record)
{
    std::vector<Path> staging;
    {
        DirHandle dir(::opendir(record.destination.c_str()));
        if (!dir)
            return;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name.starts_with(".cvextract-") && Journal::idOfTemporary(name) == record.id)
                staging.push_back(record.destination / std::string(name));
        }
    }
    for (const Path& path : staging) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        if (error)
            skip(job, "cannot remove", path, error);
    }
}

// Whether the placed name still holds the inode the job put there: enough to
// leave it be (Resume, Discard), not to take it away. Where the file system
// keeps no birth time, the change time recorded before the rename that
// placed it no longer matches after it.
bool wasPlaced(const JournalItem& item)
{
    if (item.placed.empty() || item.placedInode == 0)
        return false;
    const ItemIdentity found = identityAt(item.placed);
    return found.inode == item.placedInode && (item.placedDevice == 0 || found.device == item.placedDevice);
}

// Whether it is surely the item the job placed: device, inode and birth time
// (older journals recorded the inode number alone, given out again once freed).
bool isSurelyPlaced(const JournalItem& item)
{
    return item.placedDevice != 0 && wasPlaced(item) && identityAt(item.placed).birthNs == item.placedBirthNs;
}

// The item a Replace sent to the trash goes back to its name. Only an entry
// whose record names that place and a time after the job began is the one:
// trash names are given out again once the trash is emptied. When the job
// died before recording where it went, the trash is searched for it.
void restoreReplaced(Job& job, const JournalRecord& record, const JournalItem& item)
{
    if (item.replacing.empty())
        return;
    const std::optional<Path> trashed = Trash::trashedSince(item.replacing, record.startedNs, item.replaced);
    if (!trashed) {
        // Never trashed (it still holds its name), or gone from the trash.
        if (!item.replaced.empty() || inodeAt(item.replacing) == 0)
            skip(job, "cannot restore", item.replacing, std::make_error_code(std::errc::no_such_file_or_directory));
        return;
    }
    if (inodeAt(item.replacing) != 0) {
        skip(job, "cannot restore", item.replacing, std::make_error_code(std::errc::file_exists));
        return;
    }
    try {
        Trash::restore(*trashed, item.replacing);
    } catch (const std::filesystem::filesystem_error& error) {
        skip(job, "cannot restore", item.replacing, error.code());
    }
}

// What the job placed goes to the trash, not away for good: the name may
// hold the user's own item by now.
void rollBack(Job& job, const JournalRecord& record, const JournalItem& item)
{
    if (isSurelyPlaced(item)) {
        try {
            Trash::moveToTrash(item.placed);
        } catch (const std::filesystem::filesystem_error& error) {
            skip(job, "cannot remove", item.placed, error.code());
        }
    } else if (wasPlaced(item)) {
        // Its inode number alone matches: it may be the user's own by now.
        skip(job, "cannot remove", item.placed, std::make_error_code(std::errc::file_exists));
    }
    restoreReplaced(job, record, item);
}

void resume(Job& job, const JournalRecord& record, JobJournal& journal)
{
    const JournalItem& item = record.items.front();
    if (wasPlaced(item))
        return;
    // Extracted again from the start: what the crash left in the staging
    // folder may never have reached the disk.
    const ConflictResolution resolution =
        ArchivePlace::conflictResolution(item.resolution.value_or(JournalResolution::keepBoth));
    job.setTotals(1, std::max<std::int64_t>(item.sourceSize, 0));
    job.setCurrentItem(item.source);
    const JobControl control = job.control(0);
    ArchivePlace::extractRecorded(FileSystemService(), item.source, record.destination, resolution, &control,
                                  ArchivePlace::encodingNamed(record.legacyNames), journal);
    job.itemDone();
}

}  // namespace

void recoverExtraction(Job& job, const JournalRecord& record, RecoveryChoice choice)
{
    // An empty mount point where the destination's disk was: Resume would
    // extract onto another file system, and the rest would find nothing.
    if (!isSameFolder(record, record.destination))
        throw std::filesystem::filesystem_error("cannot extract", record.destination,
                                                std::make_error_code(std::errc::no_such_device));
    removeStaging(job, record);
    JobJournal journal = JobJournal::reopen(record);
    JournalEnd end = JournalEnd::cancelled;
    if (!record.items.empty()) {
        const JournalItem& item = record.items.front();
        switch (choice) {
        case RecoveryChoice::resume:
            resume(job, record, journal);
            end = JournalEnd::finished;
            break;
        case RecoveryChoice::rollBack:
            rollBack(job, record, item);
            break;
        case RecoveryChoice::discard:
            // What was placed stays; an item a Replace sent to the trash
            // before its successor arrived comes back rather than stay lost.
            if (wasPlaced(item))
                end = JournalEnd::finished;
            else
                restoreReplaced(job, record, item);
            break;
        }
    }
    syncFolder(record.destination);
    journal.ended(end);
    journal.sync();
}

}  // namespace corvane
