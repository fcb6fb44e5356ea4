/*
 * Makes throwaway folder trees under the system temporary folder for tests, and helpers that
 * inspect them. A TempTree gets a unique root from mkdtemp, takes every path relative to that root
 * and makes parent folders as needed. Its destructor reopens folder permissions, then removes the
 * whole tree. waitUntil polls a condition while letting Qt events run.
 */
#include "support/temp_tree.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>

namespace corvane::test {

namespace fs = std::filesystem;

// Throws when mkdtemp fails, so every TempTree has a root folder that no other TempTree shares.
TempTree::TempTree()
{
    std::string pattern = (fs::temp_directory_path() / "corvane-test-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
}

// Each entry goes through add, so "a/b/" makes the folder a/b and "a/c.txt" makes a file along
// with its folder a.
TempTree::TempTree(std::initializer_list<std::string> entries) : TempTree()
{
    for (const std::string& entry : entries)
        add(entry);
}

TempTree::~TempTree()
{
    std::error_code ec;
    // Make everything writable again so that tests of unreadable folders clean up.
    for (auto it = fs::recursive_directory_iterator(m_root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Each folder is set to 0755 before the iterator descends into it, so a folder that a test
        // left unreadable can still be walked and emptied. Symlinks are skipped because chmod
        // would follow them out of the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(m_root.c_str(), 0755);
    fs::remove_all(m_root, ec);
}

fs::path TempTree::add(const std::string& relative)
{
    if (!relative.empty() && relative.back() == '/')
        return folder(relative.substr(0, relative.size() - 1));
    return file(relative);
}

fs::path TempTree::file(const std::string& relative, const std::string& contents)
{
    const fs::path path = m_root / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << contents;
    return path;
}

fs::path TempTree::fileOfSize(const std::string& relative, std::int64_t size)
{
    const fs::path path = file(relative);
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
    return path;
}

fs::path TempTree::folder(const std::string& relative)
{
    const fs::path path = m_root / relative;
    fs::create_directories(path);
    return path;
}

fs::path TempTree::symlink(const std::string& relative, const fs::path& target)
{
    const fs::path path = m_root / relative;
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
    return path;
}

void TempTree::setModified(const std::string& relative, std::chrono::system_clock::time_point when)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ns / 1000000000);
    times[1].tv_nsec = static_cast<long>(ns % 1000000000);
    // A time before 1970 gives a negative remainder. For -1.5 s, -1500000000 ns first gives sec -1
    // and nsec -500000000, and this turns them into sec -2 and nsec 500000000.
    if (times[1].tv_nsec < 0) {
        times[1].tv_nsec += 1000000000;
        times[1].tv_sec -= 1;
    }
    ::utimensat(AT_FDCWD, (m_root / relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void makeFiles(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        // Names run f0, f1 and so on. Without O_TRUNC, an existing file of that name is kept as it
        // is, and the first file that cannot be made throws.
        const int fd = ::open((folder / ("f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create a file in " + folder.native());
        ::close(fd);
    }
}

std::string invalidUtf8Name(const std::string& suffix)
{
    return std::string("caf\xe9") + suffix;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

// Folders end in "/", as add takes them. Links to folders get no "/" and are not followed. A
// folder a holding b lists as "a/", "a/b".
std::vector<std::string> treeOf(const fs::path& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().lexically_relative(folder).native();
        paths.push_back(entry.is_directory() && !entry.is_symlink() ? path + "/" : path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> names(const corvane::FileItemList& items)
{
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const auto& item : items)
        out.push_back(item.name);
    return out;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tried before the deadline, so one already true returns true even with a
    // zero timeout. Each failed turn runs Qt events for up to 10 ms when an application exists,
    // then sleeps 2 ms.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace corvane::test
