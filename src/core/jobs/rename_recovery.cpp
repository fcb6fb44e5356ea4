// Finishing or undoing a bulk rename a crash cut short, from its plan. Each
// item is found by looking, never assumed: under its hidden temporary name,
// under its old name or under its new one (those two only while they hold
// the item the plan recorded, by inode).
#include <sys/stat.h>

#include <cerrno>
#include <optional>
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

// What lstat says of a name: the inode there, 0 for nothing (ENOENT), or
// nullopt when it could not look (a disk error): the item may be there.
std::optional<std::uint64_t> lookUp(const Path& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0)
        return std::uint64_t(st.st_ino);
    return errno == ENOENT ? std::optional<std::uint64_t>(0) : std::nullopt;
}

bool holds(const Path& path, std::uint64_t inode)
{
    const std::optional<std::uint64_t> found = lookUp(path);
    return found && *found != 0 && *found == inode;
}

// Whether the item is surely at none of its names, rather than unseen
// because a name could not be looked at.
bool surelyGone(const Names& n)
{
    for (const Path* path : {&n.old, &n.temporary, &n.renamed}) {
        const std::optional<std::uint64_t> found = lookUp(*path);
        if (!found || (*path == n.temporary ? *found != 0 : *found == n.inode))
            return false;
    }
    return true;
}

void skip(Job& job, const Path& item, const Path& wanted, int error)
{
    job.addSkipped({item, std::make_exception_ptr(std::filesystem::filesystem_error(
                              "cannot rename", wanted, item, std::error_code(error, std::generic_category())))});
}

enum class Scope { everyItem, hiddenOnly };

// Moves every item to `target` (its new name for Resume, its old one for
// Roll Back) as the batch itself does, in two phases: items under the other
// name are parked first, so that names exchanged within the batch are free
// when they are wanted. An item that cannot reach its target goes to the
// other name instead; one that can take neither stays where it is. Both are
// listed as skipped. With Scope::hiddenOnly only items under their hidden
// names move, and one that takes the other name is no failure. Returns how
// many items stayed hidden or could not surely be found gone: while any did,
// the job stays open.
std::size_t moveAll(Job& job, const std::vector<Names>& items, Path Names::* target, Path Names::* other,
                    Scope scope)
{
    job.setTotals(int(items.size()), 0);
    for (const Names& n : items) {
        if (scope == Scope::everyItem && !holds(n.*target, n.inode) && holds(n.*other, n.inode)
            && lookUp(n.temporary) == std::optional<std::uint64_t>(0)) {
            if (const int error = moveNoReplace(n.*other, n.temporary))
                skip(job, n.*other, n.*target, error);
        }
    }
    std::size_t open = 0;
    for (const Names& n : items) {
        job.setCurrentItem(n.old);
        if (lookUp(n.temporary).value_or(1) != 0) {
            if (const int error = moveNoReplace(n.temporary, n.*target)) {
                // Discard promises a name, not the new one.
                const bool named = moveNoReplace(n.temporary, n.*other) == 0;
                if (!named || scope == Scope::everyItem)
                    skip(job, n.old, n.*target, error);
                if (!named)
                    ++open;
            }
        } else if (!holds(n.*target, n.inode) && !holds(n.*other, n.inode)) {
            skip(job, n.old, n.*target, ENOENT);
            if (!surelyGone(n))
                ++open;
        }
        job.itemDone();
    }
    return open;
}

}  // namespace

// Discard gives a name only to the items under their hidden names (the new
// one, else the old): a rename has no partial copies to throw away, and
// those hidden are the user's own items. Items never touched keep theirs.
void recoverRename(Job& job, const JournalRecord& record, RecoveryChoice choice)
{
    std::vector<Names> items;
    std::set<Path> folders;
    for (const JournalItem& item : record.items) {
        items.push_back(namesOf(item));
        folders.insert(item.source.parent_path());
    }
    // An empty mount point where the items' disk was: looking there would
    // find none of them and forget them.
    for (const Path& folder : folders) {
        if (!isSameFolder(record, folder))
            throw std::filesystem::filesystem_error("cannot rename", folder,
                                                    std::make_error_code(std::errc::no_such_device));
    }
    const bool back = choice == RecoveryChoice::rollBack;
    const Scope scope = choice == RecoveryChoice::discard ? Scope::hiddenOnly : Scope::everyItem;
    const std::size_t open = back ? moveAll(job, items, &Names::old, &Names::renamed, scope)
                                  : moveAll(job, items, &Names::renamed, &Names::old, scope);
    for (const Path& folder : folders)
        syncFolder(folder);
    // An item still hidden, or not surely gone, keeps the job open, offered
    // again at the next start.
    if (open > 0)
        return;
    JobJournal journal = JobJournal::reopen(record);
    journal.ended(back ? JournalEnd::cancelled : JournalEnd::finished);
    journal.sync();
}

}  // namespace corvane
