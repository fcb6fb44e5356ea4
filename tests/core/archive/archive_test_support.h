// Helpers for the archive tests: archives written with libarchive or built
// byte by byte (for what no writer makes), and looks at what they hold.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/text/text_format.h"
#include "support/temp_tree.h"

namespace corvane::archive_test {

using test::readFile;
using test::TempTree;
namespace fs = std::filesystem;

// ---- Helpers: hand-made archives and a look at what an archive holds ----

// The entries with "@OUT@" in a name or contents (a link's target) replaced
// by `outside`, for archives that try to write outside their destination.
template <typename Entry>
std::vector<Entry> pointingOutside(std::vector<Entry> entries, const fs::path& outside)
{
    for (Entry& e : entries) {
        for (std::string* s : {&e.name, &e.contents}) {
            if (const auto at = s->find("@OUT@"); at != std::string::npos)
                s->replace(at, 5, outside.native());
        }
    }
    return entries;
}

struct ZipEntry {
    enum Kind { file, folder, link };
    ZipEntry(Kind k, std::string n, std::string c = {}, bool flag = false)
        : kind(k), name(std::move(n)), contents(std::move(c)), utf8Flag(flag)
    {
    }
    Kind kind;
    std::string name;      // stored as these bytes
    std::string contents;  // the link target for a link
    bool utf8Flag;         // ask for the UTF-8 flag on a non-ASCII name
};

// Writes entries exactly as given (libarchive stores names unchanged and sets
// the UTF-8 flag on non-ASCII names under a UTF-8 locale).
inline void writeZip(const Path& path, const std::vector<ZipEntry>& entries)
{
    locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(c);
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const ZipEntry& e : entries) {
        uselocale(e.utf8Flag ? utf8 : c);
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, e.kind == ZipEntry::folder ? 0755 : 0644);
        if (e.kind == ZipEntry::folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
        } else if (e.kind == ZipEntry::link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_copy_symlink(entry, e.contents.c_str());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.contents.size()));
        }
        EXPECT_GE(archive_write_header(a, entry), ARCHIVE_WARN) << e.name;
        if (e.kind == ZipEntry::file)
            archive_write_data(a, e.contents.data(), e.contents.size());
        archive_entry_free(entry);
    }
    uselocale(c);
    archive_write_close(a);
    archive_write_free(a);
    uselocale(previous);
    freelocale(utf8);
    freelocale(c);
}

struct StoredName {
    std::string bytes;
    bool utf8Flag;
    bool operator==(const StoredName&) const = default;
};

inline std::uint32_t le(const std::string& s, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s.at(at + static_cast<std::size_t>(i)));
    return v;
}

// The names of the central directory as stored, with their UTF-8 flag.
inline std::vector<StoredName> storedNames(const Path& zip)
{
    const std::string data = readFile(zip);
    const std::size_t eocd = data.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos)
        return {};
    std::size_t at = le(data, eocd + 16, 4);
    std::vector<StoredName> names;
    for (std::uint32_t i = 0, n = le(data, eocd + 10, 2); i < n; ++i) {
        const std::uint32_t nameLength = le(data, at + 28, 2);
        names.push_back({data.substr(at + 46, nameLength), (le(data, at + 8, 2) & 0x800) != 0});
        at += 46 + nameLength + le(data, at + 30, 2) + le(data, at + 32, 2);
    }
    return names;
}

// Every path below `root`, relative, sorted; links are not followed.
inline std::vector<std::string> listTree(const Path& root)
{
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        out.push_back(it->path().lexically_relative(root).native() + (it->is_directory() && !it->is_symlink() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

inline bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string shellQuoted(const Path& p)
{
    std::string out = "'";
    for (char c : p.native())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    if (pipe)
        ::pclose(pipe);
    return out;
}

inline std::error_code codeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const fs::filesystem_error& e) {
        return e.code();
    }
    return {};
}

inline std::string randomBytes(std::size_t n)
{
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}


// ---- Helpers: zip archives built byte by byte, for what libarchive's writer
// will not make (other hosts, wrong sizes, shared data) ----

inline std::uint32_t crc32(const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char ch : data) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

struct RawEntry {
    std::string name;
    std::string data;  // stored uncompressed
    std::uint8_t host = 3;  // 3 Unix, 0 MS-DOS, 10 NTFS
    bool utf8Flag = false;
    std::int64_t declaredSize = -1;  // what the headers claim, when not the data's size
    bool zip64 = false;              // sizes in a zip64 extra field
    int sharesDataOf = -1;           // central entry pointing at another entry's local header
    std::string extra = {};          // more extra fields for the central entry
    std::uint32_t mode = 0;          // Unix mode with its type, when not a plain file or folder
    std::int64_t localSize = -1;     // what the local header claims, when not what the directory does
    std::int64_t crc = -1;           // the CRC both headers claim, when not the data's
};

// Where the entries sit in the file.
struct RawLayout {
    std::string prefix;     // bytes before the first entry, left out of the offsets (a stub)
    bool zip64End = false;  // a zip64 end record, the ordinary one holding only placeholders
};


inline void put(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An Info-ZIP Unicode Path field giving `name` in UTF-8 for the stored bytes `raw`.
inline std::string unicodePathField(const std::string& raw, const std::string& name)
{
    std::string field;
    put(field, 0x7075, 2);
    put(field, 5 + name.size(), 2);
    put(field, 1, 1);
    put(field, crc32(raw), 4);
    return field + name;
}

inline std::string rawZip(const std::vector<RawEntry>& entries, const RawLayout& layout = {})
{
    std::string file, directory;
    std::vector<std::uint64_t> offsets;
    for (const RawEntry& e : entries) {
        const bool folder = !e.name.empty() && e.name.back() == '/';
        const std::uint64_t size = e.declaredSize >= 0 ? std::uint64_t(e.declaredSize) : e.data.size();
        const std::uint16_t flags = e.utf8Flag ? 0x800 : 0;
        const std::uint16_t version = e.zip64 ? 45 : 20;
        std::string extra;
        if (e.zip64) {
            put(extra, 0x0001, 2);
            put(extra, 16, 2);
            put(extra, size, 8);
            put(extra, e.data.size(), 8);
        }
        const std::uint32_t sizeField = e.zip64 ? 0xFFFFFFFF : std::uint32_t(size);
        const std::uint32_t compressedField = e.zip64 ? 0xFFFFFFFF : std::uint32_t(e.data.size());
        const std::uint32_t localSizeField = e.localSize >= 0 ? std::uint32_t(e.localSize) : sizeField;
        const std::uint32_t crc = e.crc >= 0 ? std::uint32_t(e.crc) : crc32(e.data);
        std::uint64_t offset = file.size();
        if (e.sharesDataOf >= 0) {
            offset = offsets.at(std::size_t(e.sharesDataOf));
        } else {
            put(file, 0x04034b50, 4);
            put(file, version, 2);
            put(file, flags, 2);
            put(file, 0, 2);  // stored
            put(file, 0, 4);  // time and date
            put(file, crc, 4);
            put(file, compressedField, 4);
            put(file, localSizeField, 4);
            put(file, e.name.size(), 2);
            put(file, extra.size(), 2);
            file += e.name + extra + e.data;
        }
        offsets.push_back(offset);
        const std::string centralExtra = extra + e.extra;
        const std::uint32_t mode = e.mode != 0 ? e.mode : folder ? 040755 : 0100644;
        const std::uint32_t attributes = e.host == 3 ? mode << 16 : (folder ? 0x10 : 0x20);
        put(directory, 0x02014b50, 4);
        put(directory, (std::uint16_t(e.host) << 8) | version, 2);
        put(directory, version, 2);
        put(directory, flags, 2);
        put(directory, 0, 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, compressedField, 4);
        put(directory, sizeField, 4);
        put(directory, e.name.size(), 2);
        put(directory, centralExtra.size(), 2);
        put(directory, 0, 2);  // comment
        put(directory, 0, 2);  // disk
        put(directory, 0, 2);  // internal attributes
        put(directory, attributes, 4);
        put(directory, offset, 4);
        directory += e.name + centralExtra;
    }
    const std::uint64_t directoryOffset = file.size();
    file += directory;
    if (layout.zip64End) {
        const std::uint64_t end64Offset = file.size();
        put(file, 0x06064b50, 4);
        put(file, 44, 8);  // the size of the rest of the record
        put(file, 45, 2);
        put(file, 45, 2);
        put(file, 0, 4 + 4);  // this disk, the directory's disk
        put(file, entries.size(), 8);
        put(file, entries.size(), 8);
        put(file, directory.size(), 8);
        put(file, directoryOffset, 8);
        put(file, 0x07064b50, 4);
        put(file, 0, 4);
        put(file, end64Offset, 8);
        put(file, 1, 4);  // disks in all
    }
    put(file, 0x06054b50, 4);
    const std::uint64_t placeholder = layout.zip64End ? 0xFFFFFFFF : 0;
    put(file, placeholder, 2);  // this disk
    put(file, placeholder, 2);  // the directory's disk
    put(file, layout.zip64End ? 0xFFFF : entries.size(), 2);
    put(file, layout.zip64End ? 0xFFFF : entries.size(), 2);
    put(file, layout.zip64End ? placeholder : directory.size(), 4);
    put(file, layout.zip64End ? placeholder : directoryOffset, 4);
    put(file, 0, 2);
    return layout.prefix + file;
}

inline void writeBytes(const Path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The outcome of work done in a child process: under a file size limit, or
// without root's right to ignore permissions.
struct ChildOutcome {
    std::string error;  // "generic:13", "corvane:259", or "" for success
    std::string path;   // path1 of the error
    bool operator==(const ChildOutcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ChildOutcome& o)
{
    return os << "{" << o.error << " " << o.path << "}";
}

inline std::string codeName(const std::error_code& code)
{
    return code ? std::string(code.category().name()) + ":" + std::to_string(code.value()) : std::string();
}

inline ChildOutcome inChild(const std::function<void()>& work, std::uint64_t fileSizeLimit = 0)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {"pipe failed", {}};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        if (fileSizeLimit > 0) {
            // Past the limit write() fails with EFBIG, as it fails with ENOSPC on a full disk.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::string message;
        try {
            work();
            message = "\n";
        } catch (const fs::filesystem_error& e) {
            message = codeName(e.code()) + "\n" + e.path1().native();
        } catch (...) {
            message = "other\n";
        }
        const ssize_t ignored = ::write(channel[1], message.data(), message.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, std::size_t(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::size_t newline = message.find('\n');
    if (newline == std::string::npos)
        return {"child died", {}};
    return {message.substr(0, newline), message.substr(newline + 1)};
}

// Lets the unprivileged child of inChild into the tree.
inline void openToAll(const TempTree& tree)
{
    for (auto& entry : fs::recursive_directory_iterator(tree.root()))
        ::chmod(entry.path().c_str(), entry.is_directory() && !entry.is_symlink() ? 0777 : 0666);
    ::chmod(tree.root().c_str(), 0777);
}

inline const std::string cafe = "caf\xc3\xa9.txt";               // "café.txt"
inline const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac.txt";  // "日本.txt"

}  // namespace corvane::archive_test
