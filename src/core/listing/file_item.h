#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QMetaType>
#include <QString>

#include "core/support/time_point.h"
#include "core/text/display_name.h"

namespace corvane {

using Path = std::filesystem::path;

// The last component of a path as raw bytes ("/" for the root).
std::string lastComponent(const Path& path);

// One directory entry, built once per listing and never updated.
//
// A listing holds one copy of its folder's location, shared by its records,
// and each record only its name: a full path per record costs some two hundred
// bytes of component tables, which in a folder of a million files is most of
// the memory the tab uses. The location is built on demand by url().
struct FileItem {
    FileItem() = default;
    // A record for `url`, whose last component is `name`.
    FileItem(const Path& url, std::string name, bool isDirectory = false, std::int64_t size = 0,
             TimePoint modificationDate = {}, bool isSymbolicLink = false);
    // A record named `name` inside `folder`, which the listing's records share.
    FileItem(std::shared_ptr<const Path> folder, std::string name);

    std::string name;  // raw bytes of the entry's name
    bool isDirectory = false;
    bool isSymbolicLink = false;
    std::int64_t size = 0;  // logical size in bytes; 0 for folders and when unknown
    TimePoint modificationDate{};  // the 1970 epoch when unknown

    Path url() const;
    // The folder holding the entry (empty for a record made from a bare name).
    const Path& folder() const;
    const std::shared_ptr<const Path>& sharedFolder() const { return m_folder; }
    // Whether url() == url, without building url().
    bool isAt(const Path& url) const;
    // Points the record at `url`, its name becoming url's last component.
    void setUrl(const Path& url);
    // Moves the record into `folder`, keeping its name.
    void setFolder(std::shared_ptr<const Path> folder) { m_folder = std::move(folder); }

    int directorySortRank() const { return isDirectory ? 0 : 1; }
    QString displayName() const { return corvane::displayName(name); }

    bool operator==(const FileItem& other) const;

private:
    std::shared_ptr<const Path> m_folder;
};

using FileItemList = std::vector<FileItem>;

// `path` without trailing slashes, except that the root stays "/".
std::string_view withoutTrailingSlashes(std::string_view path);

// The record's folder without trailing slashes.
std::string_view trimmedFolderOf(const FileItem& item);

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
