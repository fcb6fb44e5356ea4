#pragma once

#include <optional>

#include "core/archive/archive.h"
#include "core/filesystem/file_system_service.h"
#include "core/journal/job_journal.h"

// Extracting an archive where the user expects its contents, with each step
// in the job's journal. Internal to the core: Archive::
// extractArchive and the recovery of an interrupted extraction share it.
namespace corvane::ArchivePlace {

// Extracts as Archive::extractArchive describes, recording in
// `journal` (kind extract, for `folder`, the archive recorded as item 0):
// the resolution; the hidden staging folder ".cvextract-<job id>-<n>"
// before it is made; after the extracted data is flushed, the item placed
// (written before its rename: recovery believes it only while the name
// holds the recorded inode), the replaced item on its way to the trash and
// where it lies there; durable once the folder's entries are flushed. Does
// not end the journal.
std::optional<Path> extractRecorded(const FileSystemService& fs, const Path& archive, const Path& folder,
                                    ConflictResolution resolution, const JobControl* progress,
                                    LegacyNameEncoding legacyNames, JobJournal& journal);

JournalResolution journalResolution(ConflictResolution resolution);
ConflictResolution conflictResolution(JournalResolution resolution);

// How the legacy name encoding is written in the journal, and read back
// (CP437, the zip format's default, for anything unknown).
std::string nameOf(LegacyNameEncoding encoding);
LegacyNameEncoding encodingNamed(std::string_view name);

}  // namespace corvane::ArchivePlace
