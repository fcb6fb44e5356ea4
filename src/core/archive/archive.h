#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/zip_names.h"
#include "core/filesystem/job_control.h"
#include "core/listing/file_item.h"
#include "core/transfers/transfer_types.h"

// Making and unpacking archives. Stateless and synchronous; any thread.
//
// Long work (compress, extract) takes a JobControl: it checks cancellation
// and pauses between entries and between chunks of a large file (a cancelled
// compress or unzip throws filesystem_error with std::errc::operation_canceled)
// and reports the work done with its total (bytes, or -1 when the total is
// unknown) on the working thread.
namespace corvane::Archive {

// Writes a zip archive of the items (all in one folder) at `archive`:
// entries are named relative to that folder, folders are stored
// recursively, symbolic links as links; other special files are left out.
// Names are stored as raw bytes, flagged as UTF-8 when they are valid UTF-8.
// The archive is written under a hidden temporary name next to it and
// renamed into place at the end, so a failure or cancellation leaves no
// partial archive. An existing item at `archive` is never replaced
// (EEXIST). Nothing happens for an empty list. A failure throws the
// operating system's error naming the item that could not be read or the
// archive that could not be written; Error::fileWriteUnknown (naming the
// archive, or an item that changed while it was read) only when nothing
// better is known; operation_canceled when cancelled.
void compress(const std::vector<Path>& items, const Path& archive,
              const JobControl* progress = nullptr);

// Extracts a zip archive into `destination` (created when missing). Never
// writes outside it: an entry with an absolute name, a ".." component, a
// path through a symbolic link or one below a file (the archive's own or
// one already there, which is never deleted to make room for a folder)
// stops the extraction with Error::fileReadCorruptFile. Before anything is written the archive's
// central directory is read: an archive without one (cut off), with
// entries that overlap in the file or that is otherwise malformed fails
// as corrupt; one with encrypted entries or an encrypted directory fails
// with Error::archiveEncrypted; one whose declared sizes add up to more
// than the destination's free space fails with NotEnoughSpaceError.
// Leading data (a self-extracting stub) is passed over. Only folders,
// links and regular files are extracted, each at the size the central
// directory gives: an entry of another type, or whose local header or data
// (a CRC, a size) disagree, fails as corrupt naming it. The operating system's errors (an unreadable
// archive, a read-only destination, a full disk) pass through naming the
// archive, the destination or the entry. The file being written when a
// failure strikes is removed; whatever was extracted before stays. An
// existing item is never replaced: an entry whose name is taken (other
// than a folder onto a folder) stops it with EEXIST naming that item.
// Names made on Unix keep their bytes; see ZipDirectoryEntry::extractName
// for the others, read with `legacyNames`.
void unzip(const Path& archive, const Path& destination, const JobControl* progress = nullptr,
           LegacyNameEncoding legacyNames = LegacyNameEncoding::cp437);

// Extracts a tar archive (plain or compressed with gzip, bzip2, xz or
// zstd), a 7z or a rar archive into `destination`, under the rules of
// unzip: nothing outside the destination, nothing replaced, only folders,
// links (hard links only to a file the archive put there) and regular
// files; an unreadable or damaged archive or entry fails as corrupt. These
// formats declare no sizes up front, so free space is not checked first.
void extractStream(const Path& archive, const Path& destination, const JobControl* progress = nullptr);

// The distinct first components of the entries' names, in archive order,
// at most `limit` of them. Throws as extracting would when the archive
// cannot be read or holds a name that reaches outside.
std::vector<std::string> archiveTopLevelNames(const Path& archive, std::size_t limit,
                                              LegacyNameEncoding legacyNames = LegacyNameEncoding::cp437);

// Where extracting `archive` into `folder` puts its contents: an archive
// whose entries share one top-level item places that item as it is; one
// with several gets a new folder named after the archive, made free with
// " copy", " copy 2"... `taken` tells that the single item's name is
// already used in `folder` (the question to ask before extracting).
struct ExtractionTarget {
    std::string name;
    bool singleItem = false;
    bool taken = false;
    bool operator==(const ExtractionTarget&) const = default;
};
ExtractionTarget extractionTarget(const Path& archive, const Path& folder,
                                  LegacyNameEncoding legacyNames = LegacyNameEncoding::cp437);

// The item of `archive` stored under `name` (as extractionTarget names
// it): a folder, or a file with its stored size, with its stored date. A
// folder the archive holds only the contents of is dated as the archive.
// For the question asked when the name is taken. Throws as extracting
// would when the archive cannot be read.
struct ArchivedItem {
    bool isDirectory = false;
    std::int64_t size = 0;
    TimePoint modified;
    bool operator==(const ArchivedItem&) const = default;
};
ArchivedItem archivedItem(const Path& archive, const std::string& name,
                          LegacyNameEncoding legacyNames = LegacyNameEncoding::cp437);

// Extracts any archive ArchiveNames::kindOf recognises into `folder` as
// extractionTarget describes. Everything is first written into a hidden
// folder ".cvextract-<job id>-<n>" inside `folder`, flushed to the disk,
// and moved into place at the end, so a failure or cancellation leaves
// nothing behind. When the single item's name is taken, `resolution`
// decides as for copies: replace moves the existing item to the trash
// (and puts it back if the move in fails), keepBoth gives a free name,
// skip extracts nothing. Returns the placed item, or nothing when skipped
// or empty. Each step goes to an extract journal in Journal::folder()
// (see ArchivePlace::extractRecorded), ended before it returns or throws,
// whose path is put in `journalFile` as soon as it exists (empty when it
// could not be written).
std::optional<Path> extractArchive(const Path& archive, const Path& folder, ConflictResolution resolution,
                                   const JobControl* progress = nullptr,
                                   LegacyNameEncoding legacyNames = LegacyNameEncoding::cp437,
                                   Path* journalFile = nullptr);

// Where compressing `items` into `folder` puts the archive: the single
// item's name without its extension plus ".zip", or "Archive.zip" for
// several, made free with " copy", " copy 2"... .
Path archiveDestination(const std::vector<Path>& items, const Path& folder);

}  // namespace corvane::Archive
