#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "core/filesystem/durable.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/filesystem/move_no_replace.h"
#include "core/journal/job_journal.h"

namespace corvane {

namespace {

// "/a/b/" names the same item as "/a/b"; its folder is "/a" either way.
Path withoutTrailingSlash(const Path& url)
{
    std::string s = url.native();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return Path(std::move(s));
}

bool isPlainName(const std::string& name)
{
    return name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

struct Parked {
    Path original;
    Path temporary;
    std::string newName;
};

// After a failure: nothing may stay under its hidden temporary name. Each
// parked item goes back to its old name or, when that is taken (another item
// of the batch has it now), on to its new name. An item that can take neither
// stays parked rather than replacing anything. Returns how many stayed.
std::size_t unpark(const std::vector<Parked>& parked, std::size_t from)
{
    std::size_t stayed = 0;
    for (std::size_t i = from; i < parked.size(); ++i) {
        const Parked& p = parked[i];
        if (moveNoReplace(p.temporary, p.original) != 0
            && moveNoReplace(p.temporary, p.temporary.parent_path() / p.newName) != 0)
            ++stayed;
    }
    return stayed;
}

void syncFolders(const std::vector<Parked>& parked)
{
    std::set<Path> folders;
    for (const Parked& p : parked)
        folders.insert(p.temporary.parent_path());
    for (const Path& folder : folders)
        syncFolder(folder);
}

// The whole plan goes to the journal, on the disk, before the first rename:
// a crash between the two phases would otherwise leave every item under a
// hidden name that nothing remembers.
std::vector<Parked> writePlan(const std::vector<FileSystemService::RenamePair>& work,
                              const std::vector<std::uint64_t>& inodes, JobJournal& journal)
{
    std::vector<Parked> plan;
    plan.reserve(work.size());
    std::set<Path> folders;
    for (const FileSystemService::RenamePair& pair : work)
        folders.insert(pair.url.parent_path());
    for (const Path& folder : folders)
        journal.folder(folder);
    for (std::size_t i = 0; i < work.size(); ++i) {
        const std::string temporary = Journal::temporaryName(".cvrename-", journal.id(), std::to_string(i));
        journal.plan(i, work[i].url, temporary, work[i].newName, inodes[i]);
        plan.push_back({work[i].url, work[i].url.parent_path() / temporary, work[i].newName});
    }
    journal.planned();
    // Without the plan on the disk, a crash between the phases would hide
    // every item for good: nothing is renamed.
    if (!journal.ok() || !journal.sync()) {
        journal.ended(JournalEnd::failed);
        if (!journal.file().empty())
            ::unlink(journal.file().c_str());
        throwError(std::make_error_code(std::errc::io_error), "cannot record the rename in", Journal::folder());
    }
    return plan;
}

// Ends the journal of a batch that failed. An item left under its hidden
// name keeps the journal open, so that the next start offers it again.
void endFailed(JobJournal& journal, const std::vector<Parked>& plan, std::size_t stayed)
{
    syncFolders(plan);
    if (stayed == 0)
        journal.ended(JournalEnd::failed);
    journal.sync();
}

}  // namespace

Path FileSystemService::applyBulkRename(const std::vector<RenamePair>& pairs) const
{
    std::vector<RenamePair> work;
    for (const RenamePair& pair : pairs) {
        if (pair.newName.empty() || pair.newName == lastComponent(pair.url))
            continue;
        // A separator would move the item out of its folder.
        if (!isPlainName(pair.newName))
            throwError(std::make_error_code(std::errc::invalid_argument), "cannot rename", pair.url);
        work.push_back({withoutTrailingSlash(pair.url), pair.newName});
    }
    if (work.empty())
        return {};
    // A missing item fails the batch before anything moves.
    std::vector<std::uint64_t> inodes;
    for (const RenamePair& pair : work) {
        struct stat st;
        if (::lstat(pair.url.c_str(), &st) != 0)
            throwErrno("cannot rename", pair.url);
        inodes.push_back(std::uint64_t(st.st_ino));
    }

    JobJournal journal(JournalKind::rename, {});
    const std::vector<Parked> plan = writePlan(work, inodes, journal);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (const int error = moveNoReplace(plan[i].original, plan[i].temporary)) {
            const std::vector<Parked> parked(plan.begin(), plan.begin() + std::ptrdiff_t(i));
            endFailed(journal, plan, unpark(parked, 0));
            throwError(std::error_code(error, std::generic_category()), "cannot rename", plan[i].original);
        }
    }
    journal.parked();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const Path destination = plan[i].temporary.parent_path() / plan[i].newName;
        if (const int error = moveNoReplace(plan[i].temporary, destination)) {
            endFailed(journal, plan, unpark(plan, i));
            throw std::filesystem::filesystem_error("cannot rename", destination, plan[i].original,
                                                    std::error_code(error, std::generic_category()));
        }
    }
    syncFolders(plan);
    journal.ended(JournalEnd::finished);
    journal.sync();
    return journal.ok() ? journal.file() : Path();
}

}  // namespace corvane
