// The operations of FileSystemService that make, name and rename items.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "core/filesystem/durable.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/filesystem/item_paths.h"
#include "core/journal/job_journal.h"
#include "core/text/name_parts.h"

namespace corvane {

namespace {

// Any directory entry holds a name, a dangling link too: the copy or move
// that would use the name fails on it just the same.
bool holdsName(const Path& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

void checkName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos)
        throwError(Error::fileWriteInvalidFileName, "invalid name", Path(name));
}

}  // namespace

Path FileSystemService::createDirectory(const std::string& name, const Path& folder) const
{
    checkName(name);
    const Path path = folder / name;
    if (::mkdir(path.c_str(), 0777) != 0)
        throwErrno("cannot create folder", path);
    return path;
}

Path FileSystemService::createFile(const std::string& name, const Path& folder) const
{
    checkName(name);
    const Path path = folder / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        throwError(errno == EEXIST ? Error::fileWriteFileExists : Error::fileWriteUnknown, "cannot create file",
                   path);
    }
    if (::close(fd) != 0)
        throwError(Error::fileWriteUnknown, "cannot create file", path);
    return path;
}

Path FileSystemService::rename(const Path& item, const std::string& newName, Path* journalFile) const
{
    checkName(newName);
    const Path source = withoutTrailingSlash(item);
    if (journalFile != nullptr)
        journalFile->clear();
    if (lastComponent(source) == newName)
        return source;
    const Path destination = source.parent_path() / newName;
    if (journalFile == nullptr) {
        renameNoReplace(source, destination);
        return destination;
    }
    // A one-step plan: a single rename needs no temporary, but recording it
    // as a batch of one lets undo and recovery treat both alike. Not flushed:
    // losing the last undo step to a power cut costs nothing on the disk.
    JobJournal journal(JournalKind::rename, {});
    journal.plan(0, source, Journal::temporaryName(".cvrename-", journal.id(), "0"), newName, inodeAt(source));
    try {
        renameNoReplace(source, destination);
    } catch (...) {
        journal.ended(JournalEnd::failed);
        throw;
    }
    journal.ended(JournalEnd::finished);
    if (journal.ok())
        *journalFile = journal.file();
    return destination;
}

std::vector<Path> FileSystemService::collisions(const std::vector<Path>& sources, const Path& folder) const
{
    std::vector<Path> result;
    for (const Path& source : sources) {
        if (holdsName(folder / lastComponent(source)))
            result.push_back(source);
    }
    return result;
}

std::string FileSystemService::uniqueDestinationName(const std::string& name, const Path& folder) const
{
    if (!holdsName(folder / name))
        return name;
    NameParts parts = splitExtension(name);
    // An extension too long to keep beside any stem is part of the stem.
    if (parts.extension.size() + 32 >= NAME_MAX) {
        parts.stem = name;
        parts.extension.clear();
    }
    // Long names lose the end of their stem, never the suffix or the
    // extension, so that every candidate still fits in a file name.
    const auto candidate = [&parts](const std::string& suffix) {
        const std::string tail = parts.extension.empty() ? suffix : suffix + "." + parts.extension;
        return shortenedStem(parts.stem, NAME_MAX - tail.size()) + tail;
    };
    std::string name2 = candidate(" copy");
    for (std::uint64_t n = 2; holdsName(folder / name2); ++n)
        name2 = candidate(" copy " + std::to_string(n));
    return name2;
}

}  // namespace corvane
