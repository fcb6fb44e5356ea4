/*
 * Finds jobs whose journals never ended and carries out the recovery chosen for them.
 * findInterruptedJobs reads every journal, keeps the interrupted ones and measures their progress
 * through describe. recover holds the journal, rereads it and hands it to the recovery for its
 * kind. isSameFolder and foldersPresent compare folders with the device and inode the journal
 * recorded, and orphanTemporaries lists hidden partial items that no claimed id owns.
 */
#include "core/jobs/recovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <stdexcept>

#include "core/support/handles.h"
#include "core/transfers/item_transfer.h"

namespace corvane {

namespace {

// The folders a job works in: a bulk rename's items' own, or the destination.
std::set<Path> workFolders(const JournalRecord& record)
{
    if (record.kind != JournalKind::rename)
        return {record.destination};
    std::set<Path> folders;
    for (const JournalItem& item : record.items)
        folders.insert(item.source.parent_path());
    return folders;
}

InterruptedJob describe(JournalRecord record)
{
    InterruptedJob job;
    for (const JournalItem& item : record.items) {
        // An item's weight is its recorded bytes when those are known (0 or more), else its source
        // size clamped at 0: bytes -1 with sourceSize 4096 weighs 4096, and sourceSize -1 weighs
        // 0.
        const std::int64_t weight = item.bytes >= 0 ? item.bytes : std::max<std::int64_t>(item.sourceSize, 0);
        job.bytesTotal += weight;
        // A placed item counts whole; a temporary counts only what it holds, capped at the weight
        // so that bytesDone never passes bytesTotal for that item.
        if (!item.placed.empty())
            job.bytesDone += weight;
        else if (!item.temporary.empty() && weight > 0)
            job.bytesDone += std::min(weight, ItemTransfer::byteCount({item.temporary}));
        // One item whose source was being removed is enough to rule out Roll Back for the whole
        // job.
        if (item.removing)
            job.canRollBack = false;
    }
    job.destinationPresent = foldersPresent(record);
    job.record = std::move(record);
    return job;
}

}  // namespace

Recovery findInterruptedJobs(const Path& folder)
{
    Journal::Listing listing = Journal::readAll(folder.empty() ? Journal::folder() : folder);
    Recovery recovery;
    // Journals that could not be read are passed on as they are, beside the jobs.
    recovery.refused = std::move(listing.refused);
    for (JournalRecord& record : listing.records) {
        if (record.interrupted())
            recovery.jobs.push_back(describe(std::move(record)));
    }
    return recovery;
}

bool isSameFolder(const JournalRecord& record, const Path& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    for (const JournalFolder& recorded : record.folders) {
        // The first recorded entry for this path decides; both its device and its inode must
        // match.
        if (recorded.path == folder)
            return recorded.device == std::uint64_t(st.st_dev) && recorded.inode == std::uint64_t(st.st_ino);
    }
    // With no identity recorded for this path, a directory being there is enough.
    return true;
}

bool foldersPresent(const JournalRecord& record)
{
    for (const Path& folder : workFolders(record)) {
        if (!isSameFolder(record, folder))
            return false;
    }
    return true;
}

void recover(Job& job, const JournalRecord& asked, RecoveryChoice choice)
{
    // Held for the whole recovery: a second window's start-up read then sees
    // a live job, and two recoveries of one job cannot run at once.
    const JobJournal hold = JobJournal::reopen(asked);
    if (!hold.ok())
        throw std::runtime_error("journal " + asked.file.native() + ": in use by a running job");
    // What the journal says now, not when the question was asked: another
    // window may have recovered it meanwhile.
    JournalRecord record = Journal::read(asked.file);
    record.live = false;
    // Already ended, possibly by another window's recovery: there is nothing left to do.
    if (!record.interrupted())
        return;
    switch (record.kind) {
    case JournalKind::copy:
    case JournalKind::move:
        recoverTransfer(job, record, choice);
        return;
    case JournalKind::extract:
        recoverExtraction(job, record, choice);
        return;
    case JournalKind::rename:
        recoverRename(job, record, choice);
        return;
    }
}

std::vector<Path> orphanTemporaries(const Path& folder, const std::set<std::string>& claimed)
{
    std::vector<Path> orphans;
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir)
        return orphans;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(".cvcopy-") && !name.starts_with(".cvextract-"))
            continue;
        const std::string id = Journal::idOfTemporary(name);
        // A name whose id cannot be read out counts as an orphan too.
        if (id.empty() || !claimed.contains(id))
            orphans.push_back(folder / std::string(name));
    }
    return orphans;
}

}  // namespace corvane
