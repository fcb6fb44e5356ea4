// Finishing or undoing an extraction a crash cut short. What was placed is
// believed only while its name holds the inode the journal recorded.
#include <dirent.h>

#include <system_error>

#include "core/archive/archive_place.h"
#include "core/filesystem/durable.h"
#include "core/filesystem/handles.h"
#include "core/jobs/recovery.h"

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

bool wasPlaced(const JournalItem& item)
{
    return !item.placed.empty() && item.placedInode != 0 && inodeAt(item.placed) == item.placedInode;
}

// The item a Replace sent to the trash goes back to its name, when nothing
// holds that name now.
void restoreReplaced(Job& job, const JournalItem& item)
{
    if (item.replacing.empty() || inodeAt(item.replacing) != 0)
        return;
    if (item.replaced.empty()) {
        // Killed between the move to the trash and its record.
        skip(job, "cannot restore", item.replacing, std::make_error_code(std::errc::no_such_file_or_directory));
        return;
    }
    try {
        FileSystemService().restoreFromTrash(item.replaced, item.replacing);
    } catch (const std::filesystem::filesystem_error& error) {
        skip(job, "cannot restore", item.replacing, error.code());
    }
}

void rollBack(Job& job, const JournalItem& item)
{
    if (wasPlaced(item)) {
        std::error_code error;
        std::filesystem::remove_all(item.placed, error);
        if (error)
            skip(job, "cannot remove", item.placed, error);
    }
    restoreReplaced(job, item);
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
                                  LegacyNameEncoding::cp437, journal);
    job.itemDone();
}

}  // namespace

void recoverExtraction(Job& job, const JournalRecord& record, RecoveryChoice choice)
{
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
            rollBack(job, item);
            break;
        case RecoveryChoice::discard:
            // What was placed stays; an item a Replace sent to the trash
            // before its successor arrived comes back rather than stay lost.
            if (wasPlaced(item))
                end = JournalEnd::finished;
            else
                restoreReplaced(job, item);
            break;
        }
    }
    syncFolder(record.destination);
    journal.ended(end);
    journal.sync();
}

}  // namespace corvane
