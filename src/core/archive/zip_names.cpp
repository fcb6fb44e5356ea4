#include "core/archive/zip_names.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <QStringDecoder>

namespace corvane {

namespace ZipNames {

namespace {

// Code points of the bytes 0x80 to 0xFF; the lower half is ASCII.
constexpr char16_t cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const std::uint8_t c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length;
        std::uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += length;
    }
    return true;
}

std::string fromCp437(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c < 0x80) {
            out.push_back(ch);
            continue;
        }
        const char16_t cp = cp437High[c - 0x80];
        if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

bool fromCp932(std::string_view bytes, std::string& out)
{
    // Stateless, so that a lead byte cut off at the end counts as an error.
    QStringDecoder decoder("CP932", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return false;
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0xE000 && u <= 0xF8FF))
            return false;
    }
    out = text.toStdString();
    return true;
}

}  // namespace ZipNames

bool ZipDirectoryEntry::madeOnDos() const
{
    // MS-DOS (FAT), OS/2 HPFS, Windows NTFS, VFAT.
    return host == 0 || host == 6 || host == 10 || host == 14;
}

bool ZipDirectoryEntry::hasSpecialType() const
{
    // Unix and macOS hosts keep the mode; others leave the high half empty.
    if (host != 3 && host != 19)
        return false;
    const std::uint32_t type = (attributes >> 16) & 0170000;
    return type != 0 && type != 0100000 && type != 0040000 && type != 0120000;
}

bool ZipDirectoryEntry::extractName(LegacyNameEncoding legacy, std::string& out) const
{
    if (rawName.find('\0') != std::string::npos)
        return false;
    if (!unicodeName.empty()) {
        out = unicodeName;
    } else if (utf8Flagged()) {
        if (!ZipNames::isValidUtf8(rawName))
            return false;
        out = rawName;
    } else if (!madeOnDos() || ZipNames::isValidUtf8(rawName)) {
        // Unix tools store names unflagged as they are, UTF-8 or not.
        out = rawName;
    } else if (legacy != LegacyNameEncoding::cp932 || !ZipNames::fromCp932(rawName, out)) {
        out = ZipNames::fromCp437(rawName);
    }
    // Only after decoding: in CP932 0x5C can be the second byte of a character.
    if (madeOnDos())
        std::replace(out.begin(), out.end(), '\\', '/');
    return true;
}

namespace {

std::uint64_t le(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

bool readAt(int fd, std::uint64_t offset, void* buffer, std::size_t size)
{
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = 0;  // shorter than the directory says: malformed
            return false;
        }
        out += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t end64Signature = 0x06064b50;
constexpr std::uint32_t end64LocatorSignature = 0x07064b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::uint32_t archiveExtraDataSignature = 0x08064b50;  // precedes an encrypted directory
constexpr std::uint64_t saturated32 = 0xFFFFFFFF;

struct DirectoryPlace {
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint64_t end = 0;     // where the directory ends: the zip64 end record, or the end record
    std::uint64_t prefix = 0;  // leading data the stated offsets leave out
    bool encrypted = false;
};

ZipDirectoryStatus failed()
{
    return errno != 0 ? ZipDirectoryStatus::readError : ZipDirectoryStatus::malformed;
}

bool signatureAt(int fd, std::uint64_t offset, std::uint32_t signature)
{
    unsigned char bytes[4];
    return readAt(fd, offset, bytes, sizeof bytes) && le(bytes, 4) == signature;
}

// The zip64 end record named by the locator before the end record at
// `endOffset`. With leading data the locator's offset falls short by its
// length; the record then sits right before the locator.
ZipDirectoryStatus readZip64End(int fd, std::uint64_t endOffset, const unsigned char* locator, DirectoryPlace& place)
{
    unsigned char end64[56];
    std::uint64_t at = le(locator + 8, 8);
    if (!readAt(fd, at, end64, sizeof end64) || le(end64, 4) != end64Signature) {
        at = endOffset - 20 - sizeof end64;
        if (endOffset < 20 + sizeof end64 || !readAt(fd, at, end64, sizeof end64))
            return failed();
        if (le(end64, 4) != end64Signature)
            return ZipDirectoryStatus::malformed;
    }
    if (le(end64 + 16, 4) != 0 || le(end64 + 20, 4) != 0)
        return ZipDirectoryStatus::malformed;  // spanned over several disks
    // Version 6.2 is needed for an encrypted central directory.
    place = {le(end64 + 32, 8), le(end64 + 40, 8), le(end64 + 48, 8), at, 0, end64[14] >= 62};
    return ZipDirectoryStatus::ok;
}

// Finds the end record (and its zip64 form) at the end of the file, and the
// length of any leading data.
ZipDirectoryStatus findDirectory(int fd, std::uint64_t fileSize, DirectoryPlace& place)
{
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, 22 + 0xFFFF);
    std::vector<unsigned char> tail(tailSize);
    if (!readAt(fd, fileSize - tailSize, tail.data(), tail.size()))
        return failed();
    if (tailSize < 22)
        return ZipDirectoryStatus::malformed;
    std::size_t at = tailSize - 22;
    for (;; --at) {
        if (le(&tail[at], 4) == endSignature && at + 22 + le(&tail[at + 20], 2) <= tailSize)
            break;
        if (at == 0)
            return ZipDirectoryStatus::malformed;
    }
    const unsigned char* end = &tail[at];
    const std::uint64_t endOffset = fileSize - tailSize + at;
    unsigned char locator[20];
    if (endOffset >= 20 && readAt(fd, endOffset - 20, locator, sizeof locator)
        && le(locator, 4) == end64LocatorSignature) {
        // The end record may hold placeholders (0xFFFF disks) for these values.
        if (const ZipDirectoryStatus status = readZip64End(fd, endOffset, locator, place);
            status != ZipDirectoryStatus::ok)
            return status;
    } else {
        if (le(end + 4, 2) != 0 || le(end + 6, 2) != 0)
            return ZipDirectoryStatus::malformed;  // spanned over several disks
        place = {le(end + 10, 2), le(end + 12, 4), le(end + 16, 4), endOffset, 0, false};
    }
    if (place.size > place.end)
        return ZipDirectoryStatus::malformed;
    // A stub put before an archive shifts everything by its length; the
    // directory still ends where the end records begin.
    const std::uint64_t actual = place.end - place.size;
    if (place.size > 0 && actual != place.offset && !signatureAt(fd, place.offset, centralSignature)) {
        if (actual < place.offset)
            return ZipDirectoryStatus::malformed;
        place.prefix = actual - place.offset;
        place.offset = actual;
    }
    if (place.offset > fileSize || place.size > fileSize - place.offset)
        return ZipDirectoryStatus::malformed;
    return ZipDirectoryStatus::ok;
}

// A directory that does not start with an entry is encrypted when it says so
// in one of the ways an encrypting writer marks it: the zip64 record's
// version, the archive extra data record in its place, or local headers whose
// values are masked (bit 13).
bool directoryIsEncrypted(int fd, const DirectoryPlace& place, const std::vector<unsigned char>& directory)
{
    if (place.encrypted)
        return true;
    if (directory.size() >= 4 && le(directory.data(), 4) == archiveExtraDataSignature)
        return true;
    unsigned char local[8];
    return readAt(fd, place.prefix, local, sizeof local) && le(local, 4) == localSignature
           && (le(local + 6, 2) & 0x2000) != 0;
}

std::uint32_t crc32Of(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// Windows archivers that store a code page name add its UTF-8 form in an
// Info-ZIP Unicode Path field (0x7075), tied to that name by its CRC: a
// field left over from before a rename is ignored.
std::string unicodePath(const unsigned char* extra, std::size_t length, std::string_view rawName)
{
    std::size_t at = 0;
    while (at + 4 <= length) {
        const std::uint64_t id = le(extra + at, 2);
        const std::size_t fieldLength = le(extra + at + 2, 2);
        if (at + 4 + fieldLength > length)
            break;
        const unsigned char* field = extra + at + 4;
        if (id == 0x7075 && fieldLength > 5 && field[0] == 1 && le(field + 1, 4) == crc32Of(rawName)) {
            std::string name(reinterpret_cast<const char*>(field + 5), fieldLength - 5);
            if (ZipNames::isValidUtf8(name) && name.find('\0') == std::string::npos)
                return name;
        }
        at += 4 + fieldLength;
    }
    return {};
}

// The zip64 extra field holds, in this order, only the values whose 32-bit
// fields are saturated.
bool readZip64(const unsigned char* extra, std::size_t length, ZipDirectoryEntry& e, bool bigSize,
               bool bigCompressed, bool bigOffset)
{
    std::size_t at = 0;
    while (at + 4 <= length) {
        const std::uint64_t id = le(extra + at, 2);
        const std::size_t fieldLength = le(extra + at + 2, 2);
        const unsigned char* field = extra + at + 4;
        if (at + 4 + fieldLength > length)
            return false;
        if (id == 0x0001) {
            std::size_t f = 0;
            for (auto [big, value] : {std::pair{bigSize, &e.size}, std::pair{bigCompressed, &e.compressedSize},
                                      std::pair{bigOffset, &e.localHeader}}) {
                if (!big)
                    continue;
                if (f + 8 > fieldLength)
                    return false;
                *value = le(field + f, 8);
                f += 8;
            }
            return true;
        }
        at += 4 + fieldLength;
    }
    return !bigSize && !bigCompressed && !bigOffset;
}

// Compares the local header at `e.localHeader` (already checked) with the
// directory's entry. Under bit 3 the local header leaves CRC and sizes to a
// descriptor after the data, which libarchive checks against the data.
ZipDirectoryStatus compareLocalHeader(int fd, const unsigned char* local, ZipDirectoryEntry& e)
{
    const std::uint16_t flags = static_cast<std::uint16_t>(le(local + 6, 2));
    if ((flags & 0x0041) != (e.flags & 0x0041)) {
        e.localDisagrees = true;
        return ZipDirectoryStatus::ok;
    }
    if ((flags & 0x0008) != 0)
        return ZipDirectoryStatus::ok;
    ZipDirectoryEntry stated;
    stated.compressedSize = le(local + 18, 4);
    stated.size = le(local + 22, 4);
    const bool bigSize = stated.size == saturated32;
    const bool bigCompressed = stated.compressedSize == saturated32;
    if (bigSize || bigCompressed) {
        const std::size_t nameLength = le(local + 26, 2);
        std::vector<unsigned char> extra(le(local + 28, 2));
        if (!readAt(fd, e.localHeader + 30 + nameLength, extra.data(), extra.size()))
            return failed();
        if (!readZip64(extra.data(), extra.size(), stated, bigSize, bigCompressed, false)) {
            e.localDisagrees = true;
            return ZipDirectoryStatus::ok;
        }
    }
    e.localDisagrees = le(local + 14, 4) != e.crc || stated.size != e.size
                       || stated.compressedSize != e.compressedSize;
    return ZipDirectoryStatus::ok;
}

// Reads the entries of the directory's bytes; the local header offsets are
// corrected by `prefix`.
ZipDirectoryStatus parseDirectory(const std::vector<unsigned char>& directory, std::uint64_t prefix,
                                  std::vector<ZipDirectoryEntry>& entries)
{
    std::size_t at = 0;
    while (at < directory.size()) {
        if (directory.size() - at < 46 || le(&directory[at], 4) != centralSignature)
            return ZipDirectoryStatus::malformed;
        const unsigned char* h = &directory[at];
        const std::size_t nameLength = le(h + 28, 2);
        const std::size_t extraLength = le(h + 30, 2);
        const std::size_t commentLength = le(h + 32, 2);
        if (directory.size() - at - 46 < nameLength + extraLength + commentLength)
            return ZipDirectoryStatus::malformed;
        ZipDirectoryEntry e;
        e.host = h[5];
        e.flags = static_cast<std::uint16_t>(le(h + 8, 2));
        e.crc = static_cast<std::uint32_t>(le(h + 16, 4));
        e.attributes = static_cast<std::uint32_t>(le(h + 38, 4));
        e.compressedSize = le(h + 20, 4);
        e.size = le(h + 24, 4);
        e.localHeader = le(h + 42, 4);
        e.rawName.assign(reinterpret_cast<const char*>(h + 46), nameLength);
        e.unicodeName = unicodePath(h + 46 + nameLength, extraLength, e.rawName);
        if (!readZip64(h + 46 + nameLength, extraLength, e, e.size == saturated32,
                       e.compressedSize == saturated32, e.localHeader == saturated32))
            return ZipDirectoryStatus::malformed;
        if (e.localHeader > UINT64_MAX - prefix)
            return ZipDirectoryStatus::malformed;
        e.localHeader += prefix;
        entries.push_back(std::move(e));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return ZipDirectoryStatus::ok;
}

}  // namespace

ZipDirectoryStatus readZipDirectory(int fd, std::vector<ZipDirectoryEntry>& entries, std::uint64_t* prefix)
{
    entries.clear();
    errno = 0;
    const off_t fileEnd = ::lseek(fd, 0, SEEK_END);
    if (fileEnd < 0)
        return ZipDirectoryStatus::readError;
    const auto fileSize = static_cast<std::uint64_t>(fileEnd);
    DirectoryPlace place;
    if (const ZipDirectoryStatus status = findDirectory(fd, fileSize, place); status != ZipDirectoryStatus::ok)
        return status;

    std::vector<unsigned char> directory(place.size);
    if (!readAt(fd, place.offset, directory.data(), directory.size()))
        return failed();
    if (!directory.empty() && (directory.size() < 4 || le(directory.data(), 4) != centralSignature))
        return directoryIsEncrypted(fd, place, directory) ? ZipDirectoryStatus::encrypted
                                                          : ZipDirectoryStatus::malformed;
    if (const ZipDirectoryStatus status = parseDirectory(directory, place.prefix, entries);
        status != ZipDirectoryStatus::ok)
        return status;
    if (prefix != nullptr)
        *prefix = place.prefix;
    if (entries.size() != place.count)
        return ZipDirectoryStatus::malformed;

    // Every entry's data lies between its local header and the directory.
    for (ZipDirectoryEntry& e : entries) {
        unsigned char local[30];
        if (e.localHeader > place.offset || place.offset - e.localHeader < sizeof local)
            return ZipDirectoryStatus::malformed;
        if (!readAt(fd, e.localHeader, local, sizeof local))
            return failed();
        if (le(local, 4) != localSignature)
            return ZipDirectoryStatus::malformed;
        const std::uint64_t dataBegin = e.localHeader + 30 + le(local + 26, 2) + le(local + 28, 2);
        if (dataBegin > place.offset || e.compressedSize > place.offset - dataBegin)
            return ZipDirectoryStatus::malformed;
        e.dataEnd = dataBegin + e.compressedSize;
        if (const ZipDirectoryStatus status = compareLocalHeader(fd, local, e); status != ZipDirectoryStatus::ok)
            return status;
    }
    std::sort(entries.begin(), entries.end(),
              [](const ZipDirectoryEntry& a, const ZipDirectoryEntry& b) { return a.localHeader < b.localHeader; });
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].localHeader < entries[i - 1].dataEnd)
            return ZipDirectoryStatus::overlapping;
    }
    return ZipDirectoryStatus::ok;
}

std::uint32_t ZipNames::crc32(std::string_view bytes)
{
    return crc32Of(bytes);
}

}  // namespace corvane
