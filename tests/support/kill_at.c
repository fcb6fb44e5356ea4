/* Loaded with LD_PRELOAD into a program under test: CORVANE_KILL_AT="call:N"
   kills the process with SIGKILL at the start of its Nth call of `call`
   (before the call does anything), as a crash or `kill -9` at exactly that
   point would. Calls: rename, renameat, renameat2, unlink, unlinkat, rmdir,
   mkdir, copy_file_range, write, fsync, fdatasync, syncfs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

/* Counts only calls of the function that CORVANE_KILL_AT names, since maybe_die returns before
   counting for any other. It is atomic, so calls from several threads each get their own number
   and at most one of them is the Nth. */
static atomic_long calls;

static void maybe_die(const char* name)
{
    const char* wanted = getenv("CORVANE_KILL_AT");
    if (wanted == NULL)
        return;
    const char* colon = strchr(wanted, ':');
    /* The name before the colon must match `name` in full. For "renameat2:25", the rename wrapper
       finds the colon 9 characters in against its name's length of 6 and returns, so a name that
       is only a prefix never counts. */
    if (colon == NULL || (size_t)(colon - wanted) != strlen(name) || strncmp(wanted, name, strlen(name)) != 0)
        return;
    /* fetch_add returns the count before this call, so adding 1 gives this call's number counting
       from 1. A value after the colon that atol reads as 0 or as negative never matches, and
       nothing is killed. */
    if (atomic_fetch_add(&calls, 1) + 1 == atol(colon + 1))
        raise(SIGKILL);
}

/* Finds the definition that comes after this library in search order, the one the program would
   call without the preload. Each wrapper looks it up once and keeps it in its own static pointer. */
#define NEXT(ret, name, params) \
    static ret (*next_##name) params; \
    if (next_##name == NULL) \
        next_##name = (ret(*) params)dlsym(RTLD_NEXT, #name);

int rename(const char* a, const char* b)
{
    NEXT(int, rename, (const char*, const char*));
    maybe_die("rename");
    return next_rename(a, b);
}

int renameat(int fa, const char* a, int fb, const char* b)
{
    NEXT(int, renameat, (int, const char*, int, const char*));
    maybe_die("renameat");
    return next_renameat(fa, a, fb, b);
}

int renameat2(int fa, const char* a, int fb, const char* b, unsigned flags)
{
    NEXT(int, renameat2, (int, const char*, int, const char*, unsigned));
    maybe_die("renameat2");
    return next_renameat2(fa, a, fb, b, flags);
}

int unlink(const char* a)
{
    NEXT(int, unlink, (const char*));
    maybe_die("unlink");
    return next_unlink(a);
}

int unlinkat(int fd, const char* a, int flags)
{
    NEXT(int, unlinkat, (int, const char*, int));
    maybe_die("unlinkat");
    return next_unlinkat(fd, a, flags);
}

int rmdir(const char* a)
{
    NEXT(int, rmdir, (const char*));
    maybe_die("rmdir");
    return next_rmdir(a);
}

int mkdir(const char* a, mode_t mode)
{
    NEXT(int, mkdir, (const char*, mode_t));
    maybe_die("mkdir");
    return next_mkdir(a, mode);
}

ssize_t copy_file_range(int in, off_t* inOff, int out, off_t* outOff, size_t len, unsigned flags)
{
    NEXT(ssize_t, copy_file_range, (int, off_t*, int, off_t*, size_t, unsigned));
    maybe_die("copy_file_range");
    return next_copy_file_range(in, inOff, out, outOff, len, flags);
}

/* No descriptor is filtered out, so log or test output written through this function also counts
   towards the kill point. */
ssize_t write(int fd, const void* data, size_t len)
{
    NEXT(ssize_t, write, (int, const void*, size_t));
    maybe_die("write");
    return next_write(fd, data, len);
}

int fsync(int fd)
{
    NEXT(int, fsync, (int));
    maybe_die("fsync");
    return next_fsync(fd);
}

int fdatasync(int fd)
{
    NEXT(int, fdatasync, (int));
    maybe_die("fdatasync");
    return next_fdatasync(fd);
}

int syncfs(int fd)
{
    NEXT(int, syncfs, (int));
    maybe_die("syncfs");
    return next_syncfs(fd);
}
