#include "core/transfers/verify_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "core/filesystem/errors.h"
#include "core/filesystem/item_paths.h"
#include "core/support/handles.h"
#include "core/support/work_pool.h"
#include "core/transfers/item_transfer.h"

namespace corvane::ItemTransfer {

namespace {

namespace fs = std::filesystem;

// Large reads keep the disk busy: one O_DIRECT read of this size goes to the
// device as many requests at once, where buffered reads would have read ahead.
constexpr std::size_t chunkSize = std::size_t(8) << 20;
// O_DIRECT wants buffers, offsets and lengths aligned to the device's logical
// block; a page covers every usual one.
constexpr std::size_t alignment = 4096;

struct FreeBuffer {
    void operator()(char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<char, FreeBuffer>;

Buffer alignedBuffer()
{
    Buffer buffer(static_cast<char*>(std::aligned_alloc(alignment, chunkSize)));
    if (!buffer)
        throw std::bad_alloc();
    return buffer;
}

struct FreeHashState {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};
using HashState = std::unique_ptr<XXH3_state_t, FreeHashState>;

HashState newHashState()
{
    HashState state(XXH3_createState());
    if (!state)
        throw std::bad_alloc();
    XXH3_64bits_reset(state.get());
    return state;
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Reads `length` bytes at `offset` unless the file ends first; the count read.
ssize_t readFully(int fd, char* buffer, std::size_t length, off_t offset)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, length - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return ssize_t(done);
}

// A copied file opened to be read from the disk rather than from the page
// cache that still holds what was just written.
class CopyReader {
public:
    CopyReader(int folder, const char* name, const Path& shown) : m_folder(folder), m_name(name), m_shown(shown)
    {
        m_fd = ::openat(folder, name, O_RDONLY | O_DIRECT | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0 && errno == EINVAL)
            openBuffered();
        if (m_fd < 0)
            throwErrno("cannot read", m_shown);
    }
    ~CopyReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CopyReader(const CopyReader&) = delete;
    CopyReader& operator=(const CopyReader&) = delete;

    // A direct read first writes out the cached pages of its range and
    // waits for them; started for the whole file at once, the disk writes
    // ahead while the first chunks are read back. This call blocks until the
    // writes are queued, which takes about as long as writing them: a reader
    // that should not wait for all of them calls it from another thread.
    void startWriteOut() const
    {
        if (m_direct)
            ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

    // A descriptor of its own for startWriteOut on another thread (reading
    // may reopen the file meanwhile); -1 when there is nothing to start.
    int writeOutDescriptor() const { return m_direct ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1; }

    // Up to chunkSize bytes at `offset` (a multiple of the alignment while
    // reading directly) of a copy of `length` bytes into `buffer`; 0 at the
    // end.
    ssize_t read(char* buffer, off_t offset, off_t length)
    {
        // Asking for no more than the file holds, rounded up to whole
        // blocks: a direct read prepares the whole buffer it is given.
        const off_t left = std::max<off_t>(length - offset, 1);
        const std::size_t wanted = std::min(chunkSize, (std::size_t(left) + alignment - 1) / alignment * alignment);
        for (;;) {
            const ssize_t n = ::pread(m_fd, buffer, wanted, offset);
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            // Some file systems accept O_DIRECT when opening and refuse it
            // when reading, or refuse an offset they cannot align.
            if (errno == EINVAL && m_direct) {
                openBuffered();
                continue;
            }
            throwErrno("cannot read", m_shown);
        }
    }

private:
    // Without O_DIRECT the cached pages are written out and dropped first,
    // so the read that follows comes from the disk. Pages the file system
    // keeps only in memory (tmpfs) stay: there the cache is the disk.
    void openBuffered()
    {
        m_direct = false;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = ::openat(m_folder, m_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0)
            throwErrno("cannot read", m_shown);
        if (::fdatasync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
            throwErrno("cannot write", m_shown);
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_DONTNEED);
    }

    int m_folder;
    const char* m_name;
    const Path& m_shown;
    int m_fd = -1;
    bool m_direct = true;
};

// Reads a copy chunk by chunk on a pool thread, a few chunks ahead, so that
// the disk reads the next chunks while the caller compares the last one.
// With no thread free the caller reads each chunk itself when it needs it.
class ReadAhead {
public:
    ReadAhead(CopyReader& reader, off_t length) : m_reader(reader), m_length(length)
    {
        for (Buffer& buffer : m_buffers)
            buffer = alignedBuffer();
        m_inline = !m_work.tryStart([this] { run(); }, Priority::jobs);
    }
    ~ReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_work.wait();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk and its size, 0 at the end; rethrows a failure to read.
    // The chunk stays valid until the next call.
    std::pair<const char*, ssize_t> next()
    {
        if (m_inline) {
            const ssize_t n = m_at < m_length ? m_reader.read(m_buffers[0].get(), m_at, m_length) : 0;
            m_at += n;
            return {m_buffers[0].get(), n};
        }
        std::unique_lock lock(m_mutex);
        if (m_holding) {
            m_holding = false;
            m_head = (m_head + 1) % chunksAhead;
            --m_ready;
            m_changed.notify_all();
        }
        m_changed.wait(lock, [this] { return m_ready > 0 || m_error || m_ended; });
        if (m_ready == 0) {
            if (m_error)
                std::rethrow_exception(m_error);
            return {nullptr, 0};
        }
        m_holding = true;
        return {m_buffers[m_head].get(), m_counts[m_head]};
    }

private:
    void run()
    {
        off_t at = 0;
        std::size_t slot = 0;
        try {
            while (at < m_length) {
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [this] { return m_stop || m_ready < chunksAhead; });
                    if (m_stop)
                        return;
                }
                const ssize_t n = m_reader.read(m_buffers[slot].get(), at, m_length);
                if (n == 0)
                    break;
                at += n;
                std::lock_guard lock(m_mutex);
                m_counts[slot] = n;
                slot = (slot + 1) % chunksAhead;
                ++m_ready;
                m_changed.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

    static constexpr std::size_t chunksAhead = 3;
    CopyReader& m_reader;
    const off_t m_length;
    std::array<Buffer, chunksAhead> m_buffers;
    std::array<ssize_t, chunksAhead> m_counts{};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_head = 0;   // the oldest chunk read
    std::size_t m_ready = 0;  // chunks read and not yet released
    bool m_holding = false;   // the caller holds the chunk at m_head
    bool m_stop = false;
    bool m_ended = false;
    std::exception_ptr m_error;
    bool m_inline = false;
    off_t m_at = 0;  // read so far, when reading inline
    WorkGroup m_work;  // last: its task uses the members above
};

// Hashes the first `length` bytes of a source file on a pool thread, after
// starting the copy's write-out there: the source comes from the page cache
// the copy filled while the copy waits for the disk, so neither waits for the
// other. With no thread free the caller hashes it in finish().
class SourceHasher {
public:
    SourceHasher(int in, off_t length, char* buffer, XXH3_state_t* hash, const CopyReader& copy)
        : m_copy(copy.writeOutDescriptor()), m_run([=, this] { run(in, length, buffer, hash); })
    {
        if (m_work.tryStart(m_run, Priority::jobs))
            m_run = nullptr;
    }
    ~SourceHasher()
    {
        m_stop = true;
        m_work.wait();
    }
    SourceHasher(const SourceHasher&) = delete;
    SourceHasher& operator=(const SourceHasher&) = delete;

    // True when the source held `length` bytes, all hashed; rethrows a
    // failure to read.
    bool finish()
    {
        if (m_run)
            m_run();
        m_work.wait();
        if (m_error)
            std::rethrow_exception(m_error);
        return m_whole;
    }

private:
    void run(int in, off_t length, char* buffer, XXH3_state_t* hash)
    {
        try {
            if (m_copy.valid())
                ::sync_file_range(m_copy.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
            for (off_t at = 0; at < length && !m_stop;) {
                const std::size_t n = std::min<std::size_t>(chunkSize, std::size_t(length - at));
                const ssize_t m = readFully(in, buffer, n, at);
                if (m < 0)
                    m_error = std::make_exception_ptr(
                        std::system_error(errno, std::generic_category(), "cannot read"));
                if (m <= 0)
                    return;
                XXH3_64bits_update(hash, buffer, std::size_t(m));
                at += m;
                m_whole = at == length;
                if (std::size_t(m) < n)
                    return;  // shorter than its copy
            }
        } catch (...) {
            m_error = std::current_exception();
        }
    }

    FileDescriptor m_copy;
    bool m_whole = false;
    std::exception_ptr m_error;
    std::atomic<bool> m_stop{false};
    std::function<void()> m_run;  // still to run here, when no thread took it
    WorkGroup m_work;  // last: its task uses the members above
};

// One file of the copy to compare with its source, in folders open on the
// walking thread for the time of the comparison.
struct FileTask {
    int sourceFolder;
    std::string sourceName;
    int copyFolder;
    std::string copyName;  // the top item's copy has a temporary name
    off_t length;
    timespec modified;  // the copy's, which it took from its source when opened
    Path source;
    Path shown;  // the copied file as the user will find it
};

// Reads copied files back and compares each with its source. Holds buffers
// and hash states of its own, so that several compare at once; `onWalker`
// when it runs on the thread that may honour pausing.
class FileComparer {
public:
    FileComparer(const JobControl* control, bool onWalker) : m_control(control), m_onWalker(onWalker) {}

    void compare(const FileTask& task)
    {
        checkStop(task.source);
        FileDescriptor in(::openat(task.sourceFolder, task.sourceName.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!in.valid())
            throwErrno("cannot read", task.source);
        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        checkLength(in.get(), task);
        CopyReader out(task.copyFolder, task.copyName.c_str(), task.shown);
        if (!sameBytes(in.get(), out, task.length, task.source))
            throw fs::filesystem_error("the copy differs from its source", task.source, task.shown,
                                       make_error_code(Error::copyDiffers));
    }

private:
    // A copy stops short without an error when its source shrinks under it,
    // so lengths are compared before any bytes. The copy carries the
    // modification time its source had when it was opened: with that time
    // unchanged the source is as the copy found it and the copy is wrong;
    // otherwise the source was written meanwhile and nothing can be said of
    // the copy but that it is not of the source as it is now.
    static void checkLength(int in, const FileTask& task)
    {
        struct stat st;
        if (::fstat(in, &st) != 0)
            throwErrno("cannot read", task.source);
        if (st.st_size == task.length)
            return;
        if (st.st_mtim.tv_sec == task.modified.tv_sec && st.st_mtim.tv_nsec == task.modified.tv_nsec)
            throw fs::filesystem_error("the copy differs from its source", task.source, task.shown,
                                       make_error_code(Error::copyDiffers));
        throw fs::filesystem_error("changed while being copied", task.source, task.shown,
                                   make_error_code(Error::copySourceChanged));
    }

    // Pausing waits on the walking thread only; the others just stop when
    // the job is cancelled.
    void checkStop(const Path& source) const
    {
        if (m_onWalker)
            checkCancelled(m_control, source);
        else if (m_control && m_control->cancelled())
            throwError(std::make_error_code(std::errc::operation_canceled), "cancelled", source);
    }

    bool sameBytes(int in, CopyReader& out, off_t length, const Path& source)
    {
        if (!m_sourceBuffer) {
            m_sourceBuffer = alignedBuffer();
            m_sourceHash = newHashState();
            m_copyHash = newHashState();
        }
        XXH3_64bits_reset(m_sourceHash.get());
        XXH3_64bits_reset(m_copyHash.get());
        off_t at = 0;
        const auto compare = [&](const char* bytes, ssize_t n) {
            const ssize_t m = readFully(in, m_sourceBuffer.get(), std::size_t(n), at);
            if (m < 0)
                throwErrno("cannot read", source);
            XXH3_64bits_update(m_copyHash.get(), bytes, std::size_t(n));
            XXH3_64bits_update(m_sourceHash.get(), m_sourceBuffer.get(), std::size_t(m));
            at += n;
            return m == n;  // else the source is shorter than its copy
        };
        if (length <= off_t(chunkSize)) {
            // One read: a thread of its own would cost more than it saves.
            if (!m_copyBuffer)
                m_copyBuffer = alignedBuffer();
            out.startWriteOut();
            while (at < length) {
                const ssize_t n = out.read(m_copyBuffer.get(), at, length);
                if (n == 0)
                    break;
                if (!compare(m_copyBuffer.get(), n))
                    return false;
            }
        } else if (!sameLargeBytes(in, out, length, source)) {
            return false;
        } else {
            at = length;
        }
        return at == length && XXH3_64bits_digest(m_copyHash.get()) == XXH3_64bits_digest(m_sourceHash.get());
    }

    // The source is hashed whole beside the copy rather than chunk by chunk
    // with it, so that its reads fill the time the copy waits for the disk.
    bool sameLargeBytes(int in, CopyReader& out, off_t length, const Path& source)
    {
        SourceHasher sourceHash(in, length, m_sourceBuffer.get(), m_sourceHash.get(), out);
        ReadAhead copy(out, length);
        off_t at = 0;
        while (at < length) {
            checkStop(source);
            const auto [bytes, n] = copy.next();
            if (n == 0)
                break;
            XXH3_64bits_update(m_copyHash.get(), bytes, std::size_t(n));
            at += n;
        }
        try {
            return sourceHash.finish() && at == length;
        } catch (const std::system_error& error) {
            throwError(error.code(), "cannot read", source);
        }
    }

    const JobControl* m_control;
    const bool m_onWalker;
    Buffer m_copyBuffer;
    Buffer m_sourceBuffer;
    HashState m_sourceHash;
    HashState m_copyHash;
};

// Files compared at once within a folder: reading back one small file after
// another waits for the disk's latency each time, while several reads in
// flight keep it busy.
constexpr std::size_t parallelFiles = 8;

class Verifier {
public:
    Verifier(const JobControl* control, Path copy, Path shown)
        : m_control(control), m_copy(std::move(copy)), m_shown(std::move(shown)), m_comparer(control, true)
    {
    }

    // The top item, whose copy has a temporary name of its own.
    void verifyItem(const Path& source, const Path& copy)
    {
        FileDescriptor sourceFolder(::open(containingFolder(source).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!sourceFolder.valid())
            throwErrno("cannot read", source);
        FileDescriptor copyFolder(::open(containingFolder(copy).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!copyFolder.valid())
            throwErrno("cannot read", m_shown);
        const std::string sourceName = lastComponent(source);
        const std::string copyName = lastComponent(copy);
        struct stat st;
        if (::fstatat(copyFolder.get(), copyName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            throwErrno("cannot read", m_shown);
        if (S_ISREG(st.st_mode)) {
            m_comparer.compare(
                FileTask{sourceFolder.get(), sourceName, copyFolder.get(), copyName, off_t(st.st_size), st.st_mtim,
                         source, m_shown});
        } else if (S_ISDIR(st.st_mode)) {
            writeOutTree(copyFolder.get());
            FileDescriptor sourceFd(openFolder(sourceFolder.get(), sourceName.c_str(), source));
            verifyFolderAt(sourceFd.get(), openFolder(copyFolder.get(), copyName.c_str(), m_shown), source, copy);
        }
    }

private:
    Path shownOf(const Path& copy) const
    {
        return copy == m_copy ? m_shown : m_shown / copy.lexically_relative(m_copy);
    }

    // Reading each file of a tree back would wait for its own writing out,
    // one small file after another: one flush of the file system first is
    // far cheaper.
    void writeOutTree(int copyFolder) const
    {
        if (::syncfs(copyFolder) != 0)
            throwErrno("cannot write", m_shown);
    }

    static int openFolder(int parent, const char* name, const Path& shown)
    {
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            throwErrno("cannot read", shown);
        return fd;
    }

    // Walks the copy's entries (what the copy left out after a skipped
    // failure is not there to compare): the folder's files first, compared
    // several at once, then its folders. Takes `copyFd`.
    void verifyFolderAt(int sourceFd, int copyFd, const Path& source, const Path& copy)
    {
        DirHandle dir(::fdopendir(copyFd));
        if (!dir) {
            ::close(copyFd);
            throwErrno("cannot read", shownOf(copy));
        }
        const int fd = ::dirfd(dir.get());
        std::vector<FileTask> files;
        std::vector<std::string> folders;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (entry == nullptr) {
                if (errno != 0)
                    throwErrno("cannot read", shownOf(copy));
                break;
            }
            if (isDotOrDotDot(entry->d_name))
                continue;
            struct stat st;
            if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                throwErrno("cannot read", shownOf(copy / entry->d_name));
            if (S_ISDIR(st.st_mode))
                folders.emplace_back(entry->d_name);
            // A file with several names is one file: read once.
            else if (S_ISREG(st.st_mode) && (st.st_nlink == 1 || m_seen.emplace(st.st_dev, st.st_ino).second))
                files.push_back({sourceFd, entry->d_name, fd, entry->d_name, off_t(st.st_size), st.st_mtim,
                                 source / entry->d_name, shownOf(copy / entry->d_name)});
        }
        compareAll(files);
        for (const std::string& name : folders) {
            checkCancelled(m_control, source / name);
            FileDescriptor sourceChild(openFolder(sourceFd, name.c_str(), source / name));
            verifyFolderAt(sourceChild.get(), openFolder(fd, name.c_str(), shownOf(copy / name)), source / name,
                           copy / name);
        }
    }

    // The first failure of any is thrown once all have stopped.
    void compareAll(const std::vector<FileTask>& files)
    {
        if (files.size() < 2) {
            for (const FileTask& file : files)
                m_comparer.compare(file);
            return;
        }
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::mutex mutex;
        std::exception_ptr failure;
        const auto work = [&](FileComparer& comparer) {
            for (std::size_t i = next++; i < files.size() && !failed; i = next++) {
                try {
                    comparer.compare(files[i]);
                } catch (...) {
                    std::lock_guard lock(mutex);
                    if (!failure)
                        failure = std::current_exception();
                    failed = true;
                }
            }
        };
        {
            // Waited for however this block is left, so a helper never
            // outlives what it works on; no thread free only means fewer
            // reads at once.
            WorkGroup helpers;
            for (std::size_t t = 1; t < std::min(parallelFiles, files.size()); ++t) {
                const bool started = helpers.tryStart(
                    [&] {
                        FileComparer comparer(m_control, false);
                        work(comparer);
                    },
                    Priority::jobs);
                if (!started)
                    break;
            }
            work(m_comparer);
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    const JobControl* m_control;
    const Path m_copy;
    const Path m_shown;
    std::set<std::pair<dev_t, ino_t>> m_seen;
    FileComparer m_comparer;
};

}  // namespace

void verifyCopy(const Path& source, const Path& copy, const Path& shown, const JobControl* control)
{
    Verifier(control, copy, shown).verifyItem(source, copy);
}

}  // namespace corvane::ItemTransfer
