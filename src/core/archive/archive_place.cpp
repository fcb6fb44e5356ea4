// Extracting an archive where the user expects its contents: through a hidden
// folder next to them, moved into place once everything is written.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include <QUuid>

#include "core/archive/archive_names.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/filesystem/move_no_replace.h"

namespace corvane {

namespace {

// A hidden folder inside the destination that receives the extraction, so
// the final move is a rename on one volume. Removed with what it holds
// unless released.
class StagingFolder {
public:
    explicit StagingFolder(const Path& folder)
    {
        for (int attempt = 0; attempt < 16; ++attempt) {
            const QByteArray id = QUuid::createUuid().toByteArray(QUuid::Id128);
            m_path = folder / (".cvextract-" + id.left(16).toStdString());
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

FileSystemService::ExtractionTarget FileSystemService::extractionTarget(const Path& archive, const Path& folder,
                                                                        LegacyNameEncoding legacyNames) const
{
    const std::vector<std::string> names = archiveTopLevelNames(archive, 2, legacyNames);
    ExtractionTarget target;
    if (names.size() == 1) {
        target.name = names.front();
        target.singleItem = true;
        target.taken = isTaken(folder / target.name);
    } else {
        target.name = uniqueDestinationName(ArchiveNames::stem(lastComponent(archive)), folder);
    }
    return target;
}

// Moves `from` into `folder` under `name`, or under the next free name when
// that is taken by now.
static Path moveToFreeName(const FileSystemService& fs, const Path& from, const Path& folder, const std::string& name)
{
    Path to = folder / name;
    for (int attempt = 0; attempt < 100; ++attempt) {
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

std::optional<Path> FileSystemService::extractArchive(const Path& archive, const Path& folder,
                                                      ConflictResolution resolution, const JobControl* progress,
                                                      LegacyNameEncoding legacyNames) const
{
    StagingFolder staging(folder);
    if (ArchiveNames::kindOf(lastComponent(archive)) == ArchiveNames::Kind::zip)
        unzip(archive, staging.path(), progress, legacyNames);
    else
        extractStream(archive, staging.path(), progress);

    const std::vector<std::string> names = childNames(staging.path());
    if (names.empty())
        return std::nullopt;
    if (names.size() > 1) {
        const std::string name = uniqueDestinationName(ArchiveNames::stem(lastComponent(archive)), folder);
        const Path placed = moveToFreeName(*this, staging.path(), folder, name);
        staging.release();
        return placed;
    }
    const std::string& name = names.front();
    const Path item = staging.path() / name;
    const Path target = folder / name;
    if (!isTaken(target) || resolution == ConflictResolution::keepBoth)
        return moveToFreeName(*this, item, folder, name);
    if (resolution == ConflictResolution::skip)
        return std::nullopt;
    // Replace: the old item goes to the trash, and comes back if the new one
    // cannot take its place.
    const Path trashed = moveToTrash(target);
    if (const int error = moveNoReplace(item, target); error != 0) {
        try {
            restoreFromTrash(trashed, target);
        } catch (const std::exception&) {
        }
        errno = error;
        throwErrno("cannot extract", item, target);
    }
    return target;
}

}  // namespace corvane
