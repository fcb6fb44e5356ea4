// The text form of a job journal, shared by its writer (job_journal.cpp) and
// its reader (journal_reader.cpp). Internal to journal/.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/journal/job_journal.h"

namespace corvane::JournalFormat {

inline constexpr std::string_view magic = "corvane-journal";
inline constexpr int version = 1;
// A bulk rename of a few hundred thousand names stays well below this; a
// larger file is no journal of ours.
inline constexpr off_t maxJournalSize = off_t(128) << 20;
inline constexpr std::size_t maxItems = 10'000'000;
inline constexpr std::string_view suffix = ".journal";

// The checksum ending each line (FNV-1a).
std::uint32_t checksum(std::string_view text);

const char* kindName(JournalKind kind);
const char* endName(JournalEnd end);
const char* resolutionName(JournalResolution resolution);

// A job id: 16 lowercase hex digits.
bool isHexId(std::string_view id);
// An absolute path without ".", ".." or empty components: the only form a
// job writes, so anything else was not written by one.
bool isCleanAbsolute(const std::string& path);
// A name that can name an item ("", ".", "..", "/" and NUL cannot).
bool isPlainName(std::string_view name);

}  // namespace corvane::JournalFormat
