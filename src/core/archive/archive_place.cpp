// Extracting an archive where the user expects its contents: through a hidden
// folder next to them, moved into place once everything is written.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/archive/archive.h"
#include "core/archive/archive_names.h"
#include "core/archive/archive_place.h"
#include "core/filesystem/durable.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/move_no_replace.h"
#include "core/trash/trash.h"

namespace corvane {

namespace {

// A hidden folder inside the destination that receives the extraction, so
// the final move is a rename on one volume. Its name carries the job's id and
// is recorded before it is made, so that a crash leaves nothing unclaimed.
// Removed with what it holds unless released.
class StagingFolder {
public:
    StagingFolder(const Path& folder, JobJournal& journal)
    {
        for (int attempt = 0; attempt < 16; ++attempt) {
            m_path = folder / Journal::temporaryName(".cvextract-", journal.id(), std::to_string(attempt));
            journal.copying(0, m_path);
            // On the disk before the folder is: a power cut must not leave
            // a staging folder that no journal claims.
            journal.sync();
            if (::mkdir(m_path.c_str(), 0777) == 0)
                return;
            if (errno != EEXIST)
                break;
        }
        throwErrno("cannot extract", folder);
    }
    ~StagingFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const Path& path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    Path m_path;
};

std::vector<std::string> childNames(const Path& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        throwErrno("cannot extract", folder);
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view n = d->d_name;
        if (n != "." && n != "..")
            names.emplace_back(n);
    }
    ::closedir(dir);
    return names;
}

bool isTaken(const Path& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

Archive::ExtractionTarget Archive::extractionTarget(const Path& archive, const Path& folder,
                                                    LegacyNameEncoding legacyNames)
{
    const std::vector<std::string> names = archiveTopLevelNames(archive, 2, legacyNames);
    ExtractionTarget target;
    if (names.size() == 1) {
        target.name = names.front();
        target.singleItem = true;
        target.taken = isTaken(folder / target.name);
    } else {
        target.name = FileSystemService().uniqueDestinationName(ArchiveNames::stem(lastComponent(archive)), folder);
    }
    return target;
}

namespace {

// Records `to` as placed, with what `from` is, before the rename that places
// it: a crash in between leaves a record the name does not bear out.
void recordPlacing(JobJournal& journal, const Path& from, const Path& to)
{
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return;
    const bool file = S_ISREG(st.st_mode);
    const ItemIdentity identity = identityAt(from);
    journal.placed(0, to, file ? std::int64_t(st.st_size) : 0,
                   file ? nanosecondsOf(st.st_mtim) : 0,
                   std::uint64_t(st.st_ino), identity.device, identity.birthNs);
}

// Moves `from` into `folder` under `name`, or under the next free name when
// that is taken by now.
Path moveToFreeName(const FileSystemService& fs, const Path& from, const Path& folder, const std::string& name,
                    JobJournal& journal)
{
    Path to = folder / name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        recordPlacing(journal, from, to);
        const int error = moveNoReplace(from, to);
        if (error == 0)
            return to;
        if (error != EEXIST) {
            errno = error;
            throwErrno("cannot extract", from, to);
        }
        to = folder / fs.uniqueDestinationName(name, folder);
    }
    throwError(std::make_error_code(std::errc::file_exists), "cannot extract", to);
}

// Replace: the old item goes to the trash, and comes back if the new one
// cannot take its place. The journal is flushed first, so that recovery
// knows to look for it there.
Path replaceWith(const Path& item, const Path& target, JobJournal& journal)
{
    journal.replacing(0, target);
    journal.sync();
    const Path trashed = Trash::moveToTrash(target);
    journal.replaced(0, trashed);
    recordPlacing(journal, item, target);
    if (const int error = moveNoReplace(item, target); error != 0) {
        try {
            Trash::restore(trashed, target);
        } catch (const std::exception&) {
        }
        errno = error;
        throwErrno("cannot extract", item, target);
    }
    return target;
}

std::optional<Path> place(const FileSystemService& fs, StagingFolder& staging, const Path& archive,
                          const Path& folder, ConflictResolution resolution, JobJournal& journal)
{
    const std::vector<std::string> names = childNames(staging.path());
    if (names.empty())
        return std::nullopt;
    if (names.size() == 1 && resolution == ConflictResolution::skip && isTaken(folder / names.front()))
        return std::nullopt;
    // What was extracted reaches the disk before any of it takes a name the
    // user sees: one flush of the file system for the whole tree.
    if (const int error = syncFileSystemOf(staging.path()); error != 0) {
        errno = error;
        throwErrno("cannot extract", folder);
    }
    if (names.size() > 1) {
        const std::string name = fs.uniqueDestinationName(ArchiveNames::stem(lastComponent(archive)), folder);
        const Path placed = moveToFreeName(fs, staging.path(), folder, name, journal);
        staging.release();
        return placed;
    }
    const std::string& name = names.front();
    const Path item = staging.path() / name;
    const Path target = folder / name;
    if (!isTaken(target) || resolution != ConflictResolution::replace)
        return moveToFreeName(fs, item, folder, name, journal);
    return replaceWith(item, target, journal);
}

}  // namespace

namespace ArchivePlace {

JournalResolution journalResolution(ConflictResolution resolution)
{
    switch (resolution) {
    case ConflictResolution::replace: return JournalResolution::replace;
    case ConflictResolution::keepBoth: return JournalResolution::keepBoth;
    case ConflictResolution::skip: break;
    }
    return JournalResolution::skip;
}

ConflictResolution conflictResolution(JournalResolution resolution)
{
    switch (resolution) {
    case JournalResolution::replace: return ConflictResolution::replace;
    case JournalResolution::keepBoth: return ConflictResolution::keepBoth;
    case JournalResolution::skip: break;
    }
    return ConflictResolution::skip;
}

std::string nameOf(LegacyNameEncoding encoding)
{
    return encoding == LegacyNameEncoding::cp932 ? "cp932" : "cp437";
}

LegacyNameEncoding encodingNamed(std::string_view name)
{
    return name == "cp932" ? LegacyNameEncoding::cp932 : LegacyNameEncoding::cp437;
}

std::optional<Path> extractRecorded(const FileSystemService& fs, const Path& archive, const Path& folder,
                                    ConflictResolution resolution, const JobControl* progress,
                                    LegacyNameEncoding legacyNames, JobJournal& journal)
{
    journal.resolution(0, journalResolution(resolution));
    StagingFolder staging(folder, journal);
    if (ArchiveNames::kindOf(lastComponent(archive)) == ArchiveNames::Kind::zip)
        Archive::unzip(archive, staging.path(), progress, legacyNames);
    else
        Archive::extractStream(archive, staging.path(), progress);
    const std::optional<Path> placed = place(fs, staging, archive, folder, resolution, journal);
    if (placed) {
        if (const int error = syncFolder(folder); error != 0) {
            errno = error;
            throwErrno("cannot extract", *placed);
        }
        journal.durable(0);
    }
    return placed;
}

}  // namespace ArchivePlace

std::optional<Path> Archive::extractArchive(const Path& archive, const Path& folder,
                                            ConflictResolution resolution, const JobControl* progress,
                                            LegacyNameEncoding legacyNames, Path* journalFile)
{
    JobJournal journal(JournalKind::extract, folder);
    if (journalFile != nullptr)
        *journalFile = journal.ok() ? journal.file() : Path();
    struct stat st;
    if (::stat(archive.c_str(), &st) == 0)
        journal.source(0, archive, std::int64_t(st.st_size),
                       nanosecondsOf(st.st_mtim));
    else
        journal.source(0, archive);
    journal.folder(folder);
    journal.legacyNames(ArchivePlace::nameOf(legacyNames));
    try {
        const std::optional<Path> placed =
            ArchivePlace::extractRecorded(FileSystemService(), archive, folder, resolution, progress, legacyNames, journal);
        journal.ended(JournalEnd::finished);
        journal.sync();
        return placed;
    } catch (const std::filesystem::filesystem_error& error) {
        journal.ended(error.code() == std::errc::operation_canceled ? JournalEnd::cancelled : JournalEnd::failed);
        throw;
    } catch (...) {
        journal.ended(JournalEnd::failed);
        throw;
    }
}

}  // namespace corvane
