// What the file operation tests share: a snapshot of a tree, the error an
// operation throws, and a fixture whose trash is a temporary home trash.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <map>
#include <optional>
#include <fstream>
#include <cstring>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/journal/job_journal.h"
#include "core/jobs/file_transfers.h"
#include "core/trash/trash.h"
#include "support/other_file_system.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane::transfer_test {

using test::invalidUtf8Name;
using test::readFile;
using test::TempTree;
namespace fs = std::filesystem;

// Every entry below `root` by relative path, with its kind and content or
// link target: equal snapshots mean nothing changed.
inline std::map<std::string, std::string> snapshot(const Path& root)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(root).native();
        if (it->is_symlink())
            entries[relative] = "link:" + fs::read_symlink(it->path()).native();
        else if (it->is_directory())
            entries[relative] = "folder";
        else
            entries[relative] = "file:" + readFile(it->path());
    }
    return entries;
}

template <typename F>
std::error_code errorOf(F&& operation)
{
    try {
        operation();
    } catch (const fs::filesystem_error& error) {
        return error.code();
    }
    return {};
}

inline struct stat lstatOf(const Path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Whether some of the file's data still waits in the page cache for its
// place on disk (an extent the file system has not allocated yet); nothing
// when the file system does not tell.
inline std::optional<bool> awaitsWriteback(const Path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    constexpr unsigned maxExtents = 32;
    std::vector<char> buffer(sizeof(fiemap) + maxExtents * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = maxExtents;
    const int result = ::ioctl(fd, FS_IOC_FIEMAP, map);  // no FIEMAP_FLAG_SYNC: look, don't flush
    ::close(fd);
    if (result != 0)
        return std::nullopt;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
        if (map->fm_extents[i].fe_flags & (FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_UNKNOWN))
            return true;
    }
    return false;
}

const std::error_code fileExists = std::make_error_code(std::errc::file_exists);
const std::error_code cancelled = std::make_error_code(std::errc::operation_canceled);

enum class Op { copy, move };
const ConflictResolution allResolutions[] = {ConflictResolution::replace, ConflictResolution::keepBoth,
                                             ConflictResolution::skip};

// Every test trashes into a temporary home trash, never the user's.
class TransferTest : public ::testing::Test {
protected:
    std::vector<std::string> trashed() const
    {
        std::vector<std::string> names;
        if (fs::exists(m_data / "Trash/files"))
            for (const auto& entry : fs::directory_iterator(m_data / "Trash/files"))
                names.push_back(entry.path().filename().native());
        return names;
    }

    TransferOutcome run(Op op, const Path& item, const Path& folder, ConflictResolution resolution,
                        const JobControl* control = nullptr) const
    {
        return op == Op::copy ? FileTransfers::copy(item, folder, resolution, control)
                              : FileTransfers::move(item, folder, resolution, control);
    }

    TempTree m_data;
    test::ScopedEnv m_env{"XDG_DATA_HOME", m_data.root().native()};
    FileSystemService m_fs;
};

}  // namespace corvane::transfer_test
