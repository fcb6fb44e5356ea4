// Finishing or undoing a bulk rename a crash cut short, from its plan. Each
// item is found by looking, never assumed: under its hidden temporary name,
// under its old name or under its new one (those two only while they hold
// the item the plan recorded, by inode).
#include <cerrno>
#include <set>
#include <system_error>

#include "core/filesystem/durable.h"
#include "core/filesystem/move_no_replace.h"
#include "core/jobs/recovery.h"

namespace corvane {

namespace {

struct Names {
    Path old;
    Path temporary;
    Path renamed;
    std::uint64_t inode = 0;
};

Names namesOf(const JournalItem& item)
{
    return {item.source, item.temporary, item.source.parent_path() / item.newName, item.sourceInode};
}

bool holds(const Path& path, std::uint64_t inode)
{
    const std::uint64_t found = inodeAt(path);
    return found != 0 && found == inode;
}

void skip(Job& job, const Path& item, const Path& wanted, int error)
{
    job.addSkipped({item, std::make_exception_ptr(std::filesystem::filesystem_error(
                              "cannot rename", wanted, item, std::error_code(error, std::generic_category())))});
}

// Moves every item to `target` (its new name for Resume, its old one for
// Roll Back) as the batch itself does, in two phases: items under the other
// name are parked first, so that names exchanged within the batch are free
// when they are wanted. An item that cannot reach its target goes to the
// other name instead; one that can take neither stays where it is. Both are
// listed as skipped. Returns how many stayed under a hidden name.
std::size_t moveAll(Job& job, const std::vector<Names>& items, Path Names::* target, Path Names::* other)
{
    job.setTotals(int(items.size()), 0);
    for (const Names& n : items) {
        if (!holds(n.*target, n.inode) && holds(n.*other, n.inode) && inodeAt(n.temporary) == 0) {
            if (const int error = moveNoReplace(n.*other, n.temporary))
                skip(job, n.*other, n.*target, error);
        }
    }
    std::size_t hidden = 0;
    for (const Names& n : items) {
        job.setCurrentItem(n.old);
        if (inodeAt(n.temporary) != 0) {
            if (const int error = moveNoReplace(n.temporary, n.*target)) {
                skip(job, n.old, n.*target, error);
                if (moveNoReplace(n.temporary, n.*other) != 0)
                    ++hidden;
            }
        } else if (!holds(n.*target, n.inode) && !holds(n.*other, n.inode)) {
            skip(job, n.old, n.*target, ENOENT);
        }
        job.itemDone();
    }
    return hidden;
}

}  // namespace

// Discard does what Resume does: a rename has no partial copies to throw
// away, its hidden names are the user's own items, and the only way to end
// the job without leaving any of them hidden is to give each a name.
void recoverRename(Job& job, const JournalRecord& record, RecoveryChoice choice)
{
    std::vector<Names> items;
    std::set<Path> folders;
    for (const JournalItem& item : record.items) {
        items.push_back(namesOf(item));
        folders.insert(item.source.parent_path());
    }
    const bool back = choice == RecoveryChoice::rollBack;
    const std::size_t hidden = back ? moveAll(job, items, &Names::old, &Names::renamed)
                                    : moveAll(job, items, &Names::renamed, &Names::old);
    for (const Path& folder : folders)
        syncFolder(folder);
    // An item still hidden keeps the job open, offered again at the next start.
    if (hidden > 0)
        return;
    JobJournal journal = JobJournal::reopen(record);
    journal.ended(back ? JournalEnd::cancelled : JournalEnd::finished);
    journal.sync();
}

}  // namespace corvane
