#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QMetaType>
#include <QString>

#include "core/text/display_name.h"

namespace corvane {

using Path = std::filesystem::path;
using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

// The last component of a path as raw bytes ("/" for the root).
std::string lastComponent(const Path& path);

// One directory entry, built once per listing and never updated.
struct FileItem {
    Path url;
    std::string name;  // raw bytes of the entry's name
    bool isDirectory = false;
    std::int64_t size = 0;  // logical size in bytes; 0 for folders and when unknown
    TimePoint modificationDate{};  // the 1970 epoch when unknown
    bool isSymbolicLink = false;

    const Path& id() const { return url; }
    int directorySortRank() const { return isDirectory ? 0 : 1; }
    QString displayName() const { return corvane::displayName(name); }

    bool operator==(const FileItem&) const = default;
};

using FileItemList = std::vector<FileItem>;

// The records' locations, in order.
std::vector<Path> urlsOf(const FileItemList& items);

// The same as a == b, but comparing locations by their bytes: FileItem's
// equality compares paths component by component, which for two listings of
// 100,000 entries costs tens of milliseconds.
bool sameRecord(const FileItem& a, const FileItem& b);
bool sameListing(const FileItemList& a, const FileItemList& b);

// Details shown by the info sheet.
struct FileInfo {
    std::string name;
    bool isDirectory = false;
    std::optional<std::int64_t> byteSize;
    std::optional<TimePoint> created;
    std::optional<TimePoint> modified;
    std::optional<int> posixPermissions;
    std::optional<Path> linkTarget;  // for a symbolic link: where it points, as written in it
    std::optional<unsigned> ownerID;  // the owning user's id
    bool isSymbolicLink = false;

    bool operator==(const FileInfo&) const = default;
};

enum class ViewMode { list, column, icons };

inline constexpr ViewMode allViewModes[] = {ViewMode::list, ViewMode::column, ViewMode::icons};
std::string_view rawValue(ViewMode mode);
std::optional<ViewMode> viewModeFromRaw(std::string_view raw);

}  // namespace corvane

template <>
struct std::hash<corvane::FileItem> {
    std::size_t operator()(const corvane::FileItem& item) const noexcept;
};

Q_DECLARE_METATYPE(corvane::FileItem)
Q_DECLARE_METATYPE(corvane::FileItemList)
