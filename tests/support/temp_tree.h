#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/listing/file_item.h"

namespace corvane::test {

// A temporary folder removed (recursively, without following links) when the
// object goes. Entries are given relative to the root:
//   TempTree tree({"docs/", "docs/a.txt", ".hidden"});  // "x/" is a folder
class TempTree {
public:
    TempTree();
    explicit TempTree(std::initializer_list<std::string> entries);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path operator/(const std::string& relative) const { return m_root / relative; }

    // Each creates parent folders as needed and returns the full path.
    std::filesystem::path add(const std::string& relative);  // "x/" makes a folder
    std::filesystem::path file(const std::string& relative, const std::string& contents = {});
    std::filesystem::path fileOfSize(const std::string& relative, std::int64_t size);
    std::filesystem::path folder(const std::string& relative);
    std::filesystem::path symlink(const std::string& relative, const std::filesystem::path& target);
    // Sets the modification time of an existing entry (not following links).
    void setModified(const std::string& relative, std::chrono::system_clock::time_point when);

private:
    std::filesystem::path m_root;
};

// Creates `folder` (with parents) holding `count` empty files f0, f1, ...
void makeFiles(const std::filesystem::path& folder, int count);

// A name that is not valid UTF-8: "caf\xe9" plus the suffix.
std::string invalidUtf8Name(const std::string& suffix = ".txt");

std::string readFile(const std::filesystem::path& path);

// The names in `folder`, hidden ones included, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& folder);
// Every entry below `folder` by its path from it, folders ending in "/"
// ("docs/", "docs/a.txt"), sorted; links are not followed.
std::vector<std::string> treeOf(const std::filesystem::path& folder);

// The records' names, in order: the shortest way to compare a listing.
std::vector<std::string> names(const corvane::FileItemList& items);

// Runs the Qt event loop until `condition` holds or `timeout` passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace corvane::test

#include <ostream>

#include <QString>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
