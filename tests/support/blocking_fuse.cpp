// A tiny FUSE file system for tests of what a mount whose server stopped
// answering does to the app. It holds /note.txt, /sub/ and /sub/inside.txt.
// While the file named by the second argument exists, every request waits,
// as a network file system does when its server is gone.
//
//     blocking_fuse MOUNTPOINT GATE

#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

// Set once in main from the second argument, before fuse_main starts. After that, every handler on
// every FUSE worker thread reads it.
static const char* gate;
// Both regular files serve this text. sizeof minus 1 drops the terminating NUL, so their size is 5
// bytes.
static const char noteText[] = "note\n";

// Checks every 20 ms for as long as the gate file exists, with no time limit. Any access()
// failure, not only ENOENT, lets the request through.
static void waitAtGate()
{
    // The nanosecond field is 20 * 1000 * 1000, which is 20 ms.
    const timespec step{0, 20 * 1000 * 1000};
    while (::access(gate, F_OK) == 0)
        ::nanosleep(&step, nullptr);
}

static void* fs_init(struct fuse_conn_info* conn, struct fuse_config* cfg)
{
    (void)conn;
    // No caching in the kernel, so that every look-up reaches us.
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    // The handlers never read the private data that init returns.
    return nullptr;
}

// Waits before answering, so a stat on any path, even a path that does not exist, stalls while the
// gate is present.
static int fs_getattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    (void)fi;
    waitAtGate();
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0 || std::strcmp(path, "/sub") == 0) {
        st->st_mode = S_IFDIR | 0755;
        // Both directories report a link count of 2, although / contains sub.
        st->st_nlink = 2;
    } else if (std::strcmp(path, "/note.txt") == 0 || std::strcmp(path, "/sub/inside.txt") == 0) {
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        // Matches the 5 bytes that fs_read serves.
        st->st_size = sizeof noteText - 1;
    } else {
        return -ENOENT;
    }
    return 0;
}

// Ignores the offset and passes 0 for every entry, so libfuse collects the whole listing in one
// call. The stat pointers are null, so entry types come from a later getattr.
static int fs_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                   enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)fi;
    (void)flags;
    waitAtGate();
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    if (std::strcmp(path, "/") == 0) {
        fill(buffer, "note.txt", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
        fill(buffer, "sub", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    } else if (std::strcmp(path, "/sub") == 0) {
        fill(buffer, "inside.txt", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    } else {
        return -ENOENT;
    }
    return 0;
}

// Opens any path. Whether the path exists is decided only by fs_getattr.
static int fs_opendir(const char* path, struct fuse_file_info* fi)
{
    (void)path;
    (void)fi;
    waitAtGate();
    return 0;
}

static int fs_open(const char* path, struct fuse_file_info* fi)
{
    (void)path;
    (void)fi;
    waitAtGate();
    return 0;
}

// Every path gets the same text. Example: offset 3 with a size of 4096 is cut to 5 - 3 = 2 bytes,
// "e\n". Offset 5 or more returns 0, which is end of file.
static int fs_read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* fi)
{
    (void)path;
    (void)fi;
    waitAtGate();
    const size_t length = sizeof noteText - 1;
    if (static_cast<size_t>(offset) >= length)
        return 0;
    if (size > length - static_cast<size_t>(offset))
        size = length - static_cast<size_t>(offset);
    std::memcpy(buffer, noteText + offset, size);
    return static_cast<int>(size);
}

static int fs_statfs(const char* path, struct statvfs* st)
{
    (void)path;
    waitAtGate();
    std::memset(st, 0, sizeof *st);
    // Reports 1024 blocks of 4096 bytes, that is 4 MiB, with half of them free.
    st->f_bsize = 4096;
    st->f_frsize = 4096;
    st->f_blocks = 1024;
    st->f_bfree = 512;
    st->f_bavail = 512;
    st->f_namemax = 255;
    return 0;
}

// Grants every mask on every path once the gate allows.
static int fs_access(const char* path, int mask)
{
    (void)path;
    (void)mask;
    waitAtGate();
    return 0;
}

int main(int argc, char** argv)
{
    // Any other argument count exits with 2 before anything is mounted.
    if (argc != 3)
        return 2;
    gate = argv[2];
    fuse_operations operations{};
    operations.getattr = fs_getattr;
    operations.open = fs_open;
    operations.read = fs_read;
    operations.statfs = fs_statfs;
    operations.opendir = fs_opendir;
    operations.readdir = fs_readdir;
    operations.init = fs_init;
    operations.access = fs_access;
    // fuse_main takes char* arguments, hence writable arrays instead of string literals.
    char foreground[] = "-f";
    char option[] = "-o";
    char names[] = "fsname=corvane-test,subtype=corvanetest,max_threads=16";
    // -f keeps the file system in the process that was started, instead of a daemonized child. The
    // mount point goes last.
    char* args[] = {argv[0], foreground, option, names, argv[1], nullptr};
    // 5 counts the entries before the terminating nullptr.
    return fuse_main(5, args, &operations, nullptr);
}
