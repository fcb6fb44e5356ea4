// Pieces shared by the archive code (compressing and extracting): libarchive
// handles, the per-thread locale libarchive needs, and progress reporting.
// Internal to the core.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <unistd.h>

#include <memory>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"

namespace corvane::archive_support {

inline constexpr std::size_t chunkSize = 1 << 20;

// libarchive decides the zip UTF-8 flag, and converts flagged names, by the
// calling thread's locale. The archive code therefore runs under a UTF-8
// locale of its own thread, and switches to "C" only to store a name that is
// not valid UTF-8 without the flag. Per-thread, so the process locale and
// other threads are untouched.
inline locale_t utf8Locale()
{
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t l = ::newlocale(LC_ALL_MASK, name, locale_t(nullptr)))
                return l;
        }
        return locale_t(nullptr);
    }();
    return locale;
}

inline locale_t cLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

class ThreadLocale {
public:
    explicit ThreadLocale(locale_t locale) : m_previous(locale ? ::uselocale(locale) : nullptr) {}
    ~ThreadLocale()
    {
        if (m_previous)
            ::uselocale(m_previous);
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t m_previous;
};

struct ReadArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteArchiveFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ReadArchive = std::unique_ptr<archive, ReadArchiveFree>;
using WriteArchive = std::unique_ptr<archive, WriteArchiveFree>;
using Entry = std::unique_ptr<archive_entry, EntryFree>;

class FileCloser {
public:
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser() { ::close(m_fd); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int m_fd;
};

[[noreturn]] inline void throwCancelled(const Path& path)
{
    throwError(std::make_error_code(std::errc::operation_canceled), "cancelled", path);
}

inline void report(const JobControl* progress, std::int64_t done, std::int64_t total)
{
    if (progress != nullptr && progress->report)
        progress->report(done, total);
}

}  // namespace corvane::archive_support
