#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// How names stored without the UTF-8 flag by DOS and Windows tools are read
// when they are not UTF-8: those tools write the system's code page, which
// the archive does not record.
enum class LegacyNameEncoding {
    cp437,  // the zip format's historic default
    cp932,  // Japanese Windows (Shift_JIS); CP437 when a name is not clean CP932
};

namespace ZipNames {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// CP437, the zip format's historic default, decoded to UTF-8.
std::string fromCp437(std::string_view bytes);

// CP932 decoded to UTF-8; false when the bytes are not clean CP932 (invalid
// or cut-off sequences, control characters, user-defined characters).
bool fromCp932(std::string_view bytes, std::string& out);

// The zip format's CRC-32, bit by bit: for short texts such as link targets.
std::uint32_t crc32(std::string_view bytes);

}  // namespace ZipNames

// One entry of a zip archive's central directory, as stored.
struct ZipDirectoryEntry {
    std::string rawName;
    std::string unicodeName;   // from an Info-ZIP Unicode Path field matching rawName, when present
    std::uint8_t host = 0;     // high byte of "version made by"
    std::uint16_t flags = 0;   // general purpose bits
    std::uint64_t size = 0;    // declared uncompressed size
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    std::uint32_t attributes = 0;  // external attributes: a Unix mode in the high half from Unix hosts
    std::uint64_t localHeader = 0;  // offset of the local header, leading data included
    std::uint64_t dataEnd = 0;      // end of the entry's compressed data
    // The local header states another CRC, size or encryption than the
    // directory: the entry's data cannot be trusted.
    bool localDisagrees = false;

    bool utf8Flagged() const { return (flags & 0x0800) != 0; }
    // Bit 0: encrypted (traditional or AES); bit 6: strong encryption.
    bool encrypted() const { return (flags & 0x0041) != 0; }
    bool madeOnDos() const;
    // A Unix mode whose type is not a folder, a link or a regular file (a
    // device, a pipe, a socket, an unknown type): never extracted.
    bool hasSpecialType() const;

    // The name to extract under, as bytes: entries made on Unix and other
    // hosts keep their bytes exactly; a flagged name (or a Unicode Path
    // field) must be UTF-8 and is never normalised; names from DOS and
    // Windows hosts are decoded from their code page when they are not
    // UTF-8, and their backslashes are separators. False when the name
    // cannot be read.
    bool extractName(LegacyNameEncoding legacy, std::string& out) const;
};

enum class ZipDirectoryStatus {
    ok,
    readError,    // errno tells
    malformed,    // no end record, a directory that does not add up
    overlapping,  // two entries share bytes of the file
    encrypted,    // the central directory itself is encrypted
};

// Reads the central directory of the zip archive open at `fd`, ordered by the
// entries' places in the file (the order they are read in). Checks that
// every entry's local header is where the directory says and that no two
// entries' data overlap, and compares each local header with its directory
// entry. Data before the first entry (a self-extracting stub) is allowed:
// offsets written without it are corrected by its length. A zip64 end
// record, when there is one, is read before the ordinary one's values,
// which may then be placeholders.
// `prefix` receives the length of the leading data the stated offsets leave
// out (0 when they count it).
ZipDirectoryStatus readZipDirectory(int fd, std::vector<ZipDirectoryEntry>& entries, std::uint64_t* prefix = nullptr);

}  // namespace corvane
