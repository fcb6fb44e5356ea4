/*
 * Builds the texts that describe files and selections for the window title, the status bar and the
 * info sheet, with thin wrappers over FileSystemService for the reads they need. WindowTitle::text
 * picks a subject from the tab: the folder when nothing is selected, one item, or else a count.
 * summary then reads that item through the supplied reader and passes its name, kind, size and
 * dates to TitleBarSummary. StatusBarText reads counts and totals from the TabModel without
 * copying items. InfoSheetModel starts a folder-size walk in its constructor, shares a cancel flag
 * with it, and emits rowsChanged when the size, the permissions or the language change.
 */
#include "app/models/workspace/summaries.h"

#include <sys/stat.h>

#include <QMimeDatabase>
#include <QStringList>

#include "app/models/settings/counted_text.h"
#include "app/models/support/async.h"
#include "app/models/trash/trash_model.h"
#include "core/filesystem/file_system_service.h"
#include "core/text/name_parts.h"
#include "core/text/text_format.h"
#include "core/text/title_bar_summary.h"

namespace corvane {

namespace {

QString nameOf(const Path& url, const std::optional<FileInfo>& info)
{
    // With info, the stored name is used; without it, the path's last component, so /a/b.txt gives
    // b.txt.
    return info ? displayName(info->name) : displayName(lastComponent(url));
}

}  // namespace

std::optional<FileInfo> readFileInfo(const Path& url)
{
    try {
        // Any exception from the service becomes absence, so an unreadable item simply yields no
        // details.
        return FileSystemService().info(url);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> readAvailableCapacity(const Path& url)
{
    return FileSystemService().volumeAvailableCapacity(url);
}

std::int64_t measureDirectorySize(const Path& folder, const std::atomic<bool>* cancel)
{
    JobControl progress;
    progress.cancel = cancel;
    // The flag travels in JobControl, so the service can stop the walk once it is set.
    return FileSystemService().directorySize(folder, &progress);
}

QString pathExtension(const QString& name)
{
    return QString::fromStdString(splitExtension(name.toStdString()).extension);
}

std::int64_t SelectionSummary::totalSize(const FileItemList& items)
{
    std::int64_t total = 0;
    // Folders add nothing even when their listed size is nonzero: a 10-byte file plus a folder
    // gives 10.
    for (const FileItem& item : items)
        if (!item.isDirectory)
            total += item.size;
    return total;
}

std::optional<Path> QuickLookSelection::previewURL(const UrlSet& selection, const FileItemList& items)
{
    // An empty selection or a selection of several gives no preview.
    if (selection.size() != 1)
        return std::nullopt;
    const Path& only = *selection.begin();
    // The URL must still be listed, so a selection left over from an earlier listing gives
    // nothing.
    for (const FileItem& item : items)
        if (item.isAt(only))
            return only;
    return std::nullopt;
}

std::optional<WindowTitle::Subject> WindowTitle::subject(const TabModel& tab)
{
    // The trash place has no subject, so text() shows its name without a disk read.
    if (tab.currentDirectory() == TrashModel::placeLocation())
        return std::nullopt;
    const bool columns = tab.viewMode() == ViewMode::column;
    // Only a selection of one names the title, so a large one is counted,
    // never copied.
    const bool few = columns || tab.selectionTotals().count <= 1;
    // A snapshot is taken only in the list view with at most one item selected. The column view
    // already holds its selection as a list.
    const std::shared_ptr<const FileItemList> selected = columns || !few ? nullptr : tab.selectedSnapshot();
    if (!few)
        return std::nullopt;
    // The column selection may hold several items; the size checks below sort that out.
    const FileItemList& selection = columns ? tab.columnSelection() : *selected;
    if (selection.empty()) {
        // The column focus folder when there is one, otherwise the tab's current folder, described
        // as a directory.
        const Path folder = columns && tab.columnFocusDirectory() ? *tab.columnFocusDirectory()
                                                                  : tab.currentDirectory();
        return Subject{folder, true};
    }
    if (selection.size() == 1)
        return Subject{selection.front().url(), selection.front().isDirectory};
    return std::nullopt;
}

QString WindowTitle::text(const TabModel& tab, const Localization& loc, const InfoReader& readInfo)
{
    // The trash place is not the folder that stores it.
    if (tab.currentDirectory() == TrashModel::placeLocation())
        return loc.text(L10nKey::trashPlace);
    if (const std::optional<Subject> one = subject(tab))
        return summary(one->url, one->isDirectory, loc, readInfo);
    const bool columns = tab.viewMode() == ViewMode::column;
    // The column view counts its own list; the list view uses the tab's cached totals.
    const std::size_t count = columns ? tab.columnSelection().size() : tab.selectionTotals().count;
    return formatCount(loc, L10nKey::itemsSelectedFormat, static_cast<std::int64_t>(count));
}

QString WindowTitle::summary(const Path& url, bool isDirectory, const Localization& loc, const InfoReader& readInfo)
{
    const std::optional<FileInfo> info = readInfo(url);
    // Folders, and items whose info could not be read, get no size part.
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
    const QString name = plainName(lastComponent(url));
    // The type is judged by name, as reading contents would cost a disk read,
    // but only for an item that is there: a missing one has no type.
    struct stat st;
    // lstat looks at the entry itself, so a dangling symbolic link still counts as present.
    if (::lstat(url.c_str(), &st) == 0) {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        // The generic default type, or one with an empty description, falls through to the
        // extension.
        if (mime.isValid() && !mime.isDefault() && !mime.comment().isEmpty())
            return mime.comment();
    }
    const QString extension = pathExtension(name);
    if (extension.isEmpty())
        return std::nullopt;
    // For example, "report.xyz" with no known type gives "XYZ".
    return displayText(extension.toUpper());
}

QString StatusBarText::leading(const TabModel& tab, const Localization& loc)
{
    // While only the first rows are shown, any count would be partial.
    if (tab.showsFirstRowsOnly())
        return loc.text(L10nKey::loadingFolder);  // the count is not known yet
    QStringList parts;
    const TabModel::SelectionTotals selected = tab.selectionTotals();
    // A folder's size is not known here: folders alone have no total to show.
    if (selected.count > 0 && selected.files == 0)
        parts << loc.format(L10nKey::selectionCountFormat, static_cast<qlonglong>(selected.count));
    else if (selected.count > 0)
        parts << loc.format(L10nKey::selectionSummaryFormat, static_cast<qlonglong>(selected.count),
                            formatFileSize(selected.fileBytes));
    const auto listed = static_cast<qlonglong>(tab.items().size());
    // Without a query nothing is hidden, so visibleOrder(), which may sort, is not asked for.
    const auto shown = tab.filterQuery().isEmpty() ? listed : static_cast<qlonglong>(tab.visibleOrder()->size());
    // For example, "4 of 20 shown". The plain item count appears only when nothing is hidden and
    // nothing is selected.
    if (shown < listed)
        parts << loc.format(L10nKey::shownOfTotalFormat, shown, listed);
    else if (selected.count == 0)
        parts << formatCount(loc, L10nKey::itemCountFormat, listed);
    if (tab.showsEarlierListing())
        parts << loc.text(L10nKey::staleListingNotice);
    return parts.join(loc.text(L10nKey::statusSeparator));
}

std::optional<QString> StatusBarText::freeText(const TabModel& tab, const Localization& loc,
                                               const CapacityReader& readCapacity)
{
    const std::optional<std::int64_t> capacity = readCapacity(tab.currentDirectory());
    // With no known capacity the free-space text is left out entirely.
    if (!capacity)
        return std::nullopt;
    return loc.format(L10nKey::freeSpaceFormat, formatFileSize(*capacity));
}

InfoSheetModel::InfoSheetModel(Path url, std::optional<FileInfo> info, Localization loc, DirectorySizer sizeOfFolder,
                               QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_info(std::move(info)), m_loc(loc)
{
    // Only a readable folder needs a walk; files and unreadable items leave m_folderSize empty.
    if (!m_info || !m_info->isDirectory)
        return;
    // The walk may take long; the sheet stays responsive and shows
    // "Calculating…" meanwhile.
    runInBackground(
        this,
        [sizeOfFolder = std::move(sizeOfFolder), url = m_url, cancel = m_cancelWalk] {
            return sizeOfFolder(url, cancel.get());
        },
        [this](std::int64_t size) {
            // Storing the size and emitting rowsChanged replaces "Calculating…" with the formatted
            // size.
            m_folderSize = size;
            emit rowsChanged();
        });
}

InfoSheetModel::~InfoSheetModel()
{
    // Asks a walk that is still running to stop early, since its sheet is closing.
    m_cancelWalk->store(true);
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
    // A file with no known byte size shows zero bytes.
    return formatFileSize(m_info->byteSize.value_or(0));
}

// A link's details are its target's (FileSystemService::info), so its kind
// names both: "Symbolic Link to Folder".
QString InfoSheetModel::kindText() const
{
    QString kind;
    // m_info must be present here; rows() checks for it before calling.
    if (m_info->isDirectory)
        kind = m_loc.text(L10nKey::infoFolder);
    else
        kind = displayText(pathExtension(plainName(m_info->name)).toUpper());
    // Either the link flag or a known target marks a link: a link to a folder reads "Symbolic Link
    // to Folder", and one with an empty kind reads just "Symbolic Link".
    if (m_info->isSymbolicLink || m_info->linkTarget)
        return kind.isEmpty() ? m_loc.text(L10nKey::infoSymbolicLink)
                              : m_loc.format(L10nKey::infoSymbolicLinkToFormat, kind);
    return kind.isEmpty() ? QStringLiteral("\u2014") : kind;
}

std::vector<InfoSheetModel::Row> InfoSheetModel::rows() const
{
    std::vector<Row> rows;
    if (!m_info)
        return rows;
    rows.push_back({L10nKey::infoKind, kindText()});
    if (m_info->linkTarget)
        rows.push_back({L10nKey::infoLinkTarget, displayPath(*m_info->linkTarget)});
    rows.push_back({L10nKey::infoSize, sizeText()});
    if (m_info->created)
        rows.push_back({L10nKey::infoCreated, formatMediumDateTime(*m_info->created)});
    if (m_info->modified)
        rows.push_back({L10nKey::infoModified, formatMediumDateTime(*m_info->modified)});
    if (m_info->posixPermissions)
        rows.push_back({L10nKey::infoPermissions, QString::number(*m_info->posixPermissions, 8)});
    return rows;
}

void InfoSheetModel::setPosixPermissions(int mode)
{
    // With no info, or with the same bits, there is nothing to redraw and no signal.
    if (!m_info || m_info->posixPermissions == mode)
        return;
    m_info->posixPermissions = mode;
    emit rowsChanged();
}

void InfoSheetModel::setLocalization(const Localization& loc)
{
    // An unchanged localization emits nothing, so views do not rebuild their rows.
    if (m_loc == loc)
        return;
    m_loc = loc;
    emit rowsChanged();
}

}  // namespace corvane
