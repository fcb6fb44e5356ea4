/*
 * Reads file metadata from the kernel and turns it into the texts of the window title, the status
 * bar and the info sheet. readFileInfo uses statx, readAvailableCapacity uses statvfs, and
 * measureDirectorySize walks a tree through addFolder with an explicit stack. WindowTitle,
 * StatusBarText and InfoSheetModel take these readers as parameters and format the results with a
 * Localization. InfoSheetModel runs the folder walk in the background and emits rowsChanged when
 * the size arrives or the language changes.
 */
#include "app/models/summaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QMimeDatabase>

#include "app/models/async.h"
#include "core/text_format.h"
#include "core/title_bar_summary.h"

namespace corvane {

namespace {

// Seconds and nanoseconds are added before the cast, which truncates to Clock's tick; tv_sec 10
// and tv_nsec 500000000 give 10.5 s.
TimePoint toTimePoint(const struct statx_timestamp& t)
{
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(t.tv_sec)
                                                                  + std::chrono::nanoseconds(t.tv_nsec)));
}

// Sums one folder's regular files and queues its subfolders. Entries are
// opened relative to the folder's descriptor, so names are used as bytes.
void addFolder(const std::string& folder, bool followLink, std::vector<std::string>& pending, std::int64_t& total)
{
    // Without followLink, O_NOFOLLOW makes open fail if a queued path has since become a link, so
    // that path is skipped; an unreadable folder adds nothing.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return;
    // On success the DIR owns fd and closedir closes it, so fd is closed by hand only when
    // fdopendir fails.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        // Every hidden entry is skipped, not only "." and "..", so hidden files and folders add
        // nothing to the total.
        if (entry->d_name[0] == '.')  // also skips "." and ".."
            continue;
        struct stat st;
        // The entry itself is examined, so links add neither their own size nor their target's,
        // and entries that vanish or fail to stat are skipped.
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // st_size is the apparent length, not blocks used; sockets, devices and other types add
        // nothing.
        if (S_ISREG(st.st_mode))
            total += st.st_size;
        else if (S_ISDIR(st.st_mode))
            pending.push_back(folder + '/' + entry->d_name);
    }
    ::closedir(dir);
}

QString nameOf(const Path& url, const std::optional<FileInfo>& info)
{
    return info ? displayName(info->name) : displayName(lastComponent(url));
}

}  // namespace

std::optional<FileInfo> readFileInfo(const Path& url)
{
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    struct statx sx;
    // The first call follows a link, so a link describes its target; if that fails (for example on
    // a dangling link), the link itself is described; if both fail, the result is nullopt.
    if (::statx(AT_FDCWD, url.c_str(), 0, mask, &sx) != 0
        && ::statx(AT_FDCWD, url.c_str(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)
        return std::nullopt;
    FileInfo info;
    info.name = lastComponent(url);
    info.isDirectory = S_ISDIR(sx.stx_mode);
    // Folders leave byteSize unset; a file whose size the kernel did not report gets 0.
    if (!info.isDirectory)
        info.byteSize = (sx.stx_mask & STATX_SIZE) ? static_cast<std::int64_t>(sx.stx_size) : 0;
    // stx_mask tells which fields were filled; a file system without birth times leaves created
    // unset.
    if (sx.stx_mask & STATX_BTIME)
        info.created = toTimePoint(sx.stx_btime);
    if (sx.stx_mask & STATX_MTIME)
        info.modified = toTimePoint(sx.stx_mtime);
    if (sx.stx_mask & STATX_MODE)
        info.posixPermissions = sx.stx_mode & 07777;
    return info;
}

std::optional<std::int64_t> readAvailableCapacity(const Path& url)
{
    struct statvfs vfs;
    if (::statvfs(url.c_str(), &vfs) != 0)
        return std::nullopt;
    // f_bavail counts the blocks open to unprivileged users; for example, 1000 blocks of 4096
    // bytes give 4096000.
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::int64_t measureDirectorySize(const Path& folder)
{
    std::int64_t total = 0;
    // A list instead of recursion: folder trees can be deeper than the stack.
    // Only the folder asked about may be given through a link.
    std::vector<std::string> pending;
    addFolder(folder.native(), true, pending, total);
    while (!pending.empty()) {
        // Taking from the back makes the walk depth-first; moving out first keeps the string alive
        // after pop_back.
        const std::string next = std::move(pending.back());
        pending.pop_back();
        addFolder(next, false, pending, total);
    }
    return total;
}

QString pathExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at 0 or none at all gives no extension: ".bashrc" gives "", "a.tar.gz" gives "gz", and
    // "name." gives "" because mid starts past the end.
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

std::int64_t SelectionSummary::totalSize(const FileItemList& items)
{
    std::int64_t total = 0;
    // Folders add nothing, as their item size is not a content total.
    for (const FileItem& item : items)
        if (!item.isDirectory)
            total += item.size;
    return total;
}

std::optional<Path> QuickLookSelection::previewURL(const UrlSet& selection, const FileItemList& items)
{
    // A preview needs exactly one selected URL that is still among the listed items; for example,
    // a selection whose item left the list gives nullopt.
    if (selection.size() != 1)
        return std::nullopt;
    const Path& only = *selection.begin();
    for (const FileItem& item : items)
        if (item.url == only)
            return only;
    return std::nullopt;
}

QString WindowTitle::text(const TabModel& tab, const Localization& loc, const InfoReader& readInfo)
{
    const bool columns = tab.viewMode() == ViewMode::column;
    // Column view reads the column selection; with none, the title falls back to the focused
    // column's folder, or to the current directory when no column has focus.
    const FileItemList selection = columns ? tab.columnSelection() : tab.selectedItems();
    if (selection.empty()) {
        const Path folder = columns && tab.columnFocusDirectory() ? *tab.columnFocusDirectory()
                                                                  : tab.currentDirectory();
        return summary(folder, true, loc, readInfo);
    }
    if (selection.size() == 1)
        return summary(selection.front().url, selection.front().isDirectory, loc, readInfo);
    return loc.format(L10nKey::itemsSelectedFormat, static_cast<qlonglong>(selection.size()));
}

QString WindowTitle::summary(const Path& url, bool isDirectory, const Localization& loc, const InfoReader& readInfo)
{
    const std::optional<FileInfo> info = readInfo(url);
    // A size is shown only for a file whose info could be read.
    const std::optional<std::int64_t> byteSize = isDirectory || !info ? std::nullopt : info->byteSize;
    return TitleBarSummary::single(nameOf(url, info), kind(url, isDirectory, loc), byteSize,
                                   info ? info->created : std::nullopt, info ? info->modified : std::nullopt,
                                   loc.text(L10nKey::titleCreated), loc.text(L10nKey::titleModified),
                                   formatMediumDate, QStringLiteral(" \u00b7 "));
}

std::optional<QString> WindowTitle::kind(const Path& url, bool isDirectory, const Localization& loc)
{
    if (isDirectory)
        return loc.text(L10nKey::infoFolder);
    const QString name = displayName(lastComponent(url));
    // The type is judged by name, as reading contents would cost a disk read,
    // but only for an item that is there: a missing one has no type.
    struct stat st;
    // lstat counts a dangling link as present; MatchExtension judges by name alone, and a default
    // or uncommented MIME type falls through to the extension.
    if (::lstat(url.c_str(), &st) == 0) {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        if (mime.isValid() && !mime.isDefault() && !mime.comment().isEmpty())
            return mime.comment();
    }
    const QString extension = pathExtension(name);
    if (extension.isEmpty())
        return std::nullopt;
    // For example, "photo.heic" with no MIME comment gives "HEIC", and a name with no extension
    // gives no kind at all.
    return extension.toUpper();
}

QString StatusBarText::leading(const TabModel& tab, const Localization& loc)
{
    // The selected items are read in every view mode, unlike the title, which reads the column
    // selection in column view.
    const FileItemList selected = tab.selectedItems();
    if (!selected.empty())
        return loc.format(L10nKey::selectionSummaryFormat, static_cast<qlonglong>(selected.size()),
                          formatFileSize(SelectionSummary::totalSize(selected)));
    return loc.format(L10nKey::itemCountFormat, static_cast<qlonglong>(tab.items().size()));
}

std::optional<QString> StatusBarText::freeText(const TabModel& tab, const Localization& loc,
                                               const CapacityReader& readCapacity)
{
    // Free space is that of the file system holding the current directory; a failed read shows no
    // free-space text.
    const std::optional<std::int64_t> capacity = readCapacity(tab.currentDirectory());
    if (!capacity)
        return std::nullopt;
    return loc.format(L10nKey::freeSpaceFormat, formatFileSize(*capacity));
}

InfoSheetModel::InfoSheetModel(Path url, std::optional<FileInfo> info, Localization loc, DirectorySizer sizeOfFolder,
                               QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_info(std::move(info)), m_loc(loc)
{
    // Only a folder whose info was read starts a walk; files and unreadable items never do.
    if (!m_info || !m_info->isDirectory)
        return;
    // The walk may take long; the sheet stays responsive and shows
    // "Calculating…" meanwhile. A walk finishing after the sheet closed is
    // dropped.
    runInBackground(
        this, [sizeOfFolder = std::move(sizeOfFolder), url = m_url] { return sizeOfFolder(url); },
        [this](std::int64_t size) {
            // Until this runs, m_folderSize is empty and sizeText shows the calculating text;
            // rowsChanged lets the view re-read rows().
            m_folderSize = size;
            emit rowsChanged();
        });
}

QString InfoSheetModel::title() const
{
    return nameOf(m_url, m_info);
}

QString InfoSheetModel::sizeText() const
{
    if (!m_info)
        return {};
    if (m_info->isDirectory)
        return m_folderSize ? formatFileSize(*m_folderSize) : m_loc.text(L10nKey::calculating);
    return formatFileSize(m_info->byteSize.value_or(0));
}

std::vector<InfoSheetModel::Row> InfoSheetModel::rows() const
{
    std::vector<Row> rows;
    if (!m_info)
        return rows;
    QString kind;
    if (m_info->isDirectory) {
        kind = m_loc.text(L10nKey::infoFolder);
    } else {
        // Here the kind comes from the extension alone, with an em dash when there is none.
        kind = pathExtension(displayName(m_info->name)).toUpper();
        if (kind.isEmpty())
            kind = QStringLiteral("\u2014");
    }
    rows.push_back({L10nKey::infoKind, kind});
    rows.push_back({L10nKey::infoSize, sizeText()});
    if (m_info->created)
        rows.push_back({L10nKey::infoCreated, formatMediumDateTime(*m_info->created)});
    if (m_info->modified)
        rows.push_back({L10nKey::infoModified, formatMediumDateTime(*m_info->modified)});
    if (m_info->posixPermissions)
        rows.push_back({L10nKey::infoPermissions, QString::number(*m_info->posixPermissions, 8)});
    return rows;
}

void InfoSheetModel::setLocalization(const Localization& loc)
{
    // The same table changes nothing; any other table changes the texts of the kind and size rows,
    // so the view is told to re-read them.
    if (m_loc == loc)
        return;
    m_loc = loc;
    emit rowsChanged();
}

}  // namespace corvane
