#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "app/models/settings/localization.h"
#include "app/models/workspace/tab_model.h"
#include "core/listing/file_item.h"

namespace corvane {

// The file system reads the summaries need, replaceable so that callers and
// tests can supply their own. The defaults are FileSystemService's and may
// run on any thread.
using InfoReader = std::function<std::optional<FileInfo>(const Path&)>;  // absent when unreadable
using CapacityReader = std::function<std::optional<std::int64_t>(const Path&)>;  // absent when unknown
// Never fails; stops early, with any result, once `cancel` is set.
using DirectorySizer = std::function<std::int64_t(const Path&, const std::atomic<bool>* cancel)>;

// FileSystemService::info without the exception: absent when unreadable.
std::optional<FileInfo> readFileInfo(const Path& url);
// FileSystemService::volumeAvailableCapacity.
std::optional<std::int64_t> readAvailableCapacity(const Path& url);
// FileSystemService::directorySize. Can take long: call it off the UI thread.
std::int64_t measureDirectorySize(const Path& folder, const std::atomic<bool>* cancel);

// The extension as a file manager shows it: the text after the last dot of the
// name, empty for "archive", ".profile" and "name.".
QString pathExtension(const QString& name);

namespace SelectionSummary {
// The summed size of the files among `items`; folders count 0.
std::int64_t totalSize(const FileItemList& items);
}  // namespace SelectionSummary

namespace QuickLookSelection {
// The one selected URL when it is listed in `items`; nothing otherwise.
std::optional<Path> previewURL(const UrlSet& selection, const FileItemList& items);
}  // namespace QuickLookSelection

// The window title: a summary of the selection of the active pane's active tab.
// summary() reads one item's details: the window calls it off the UI thread.
namespace WindowTitle {
// The one item the title describes (the folder when nothing is selected);
// nothing when several are selected, or in the trash place, whose titles
// read nothing from disk.
struct Subject {
    Path url;
    bool isDirectory = false;
};
std::optional<Subject> subject(const TabModel& tab);
// In the trash place its name. In the list view the tab's selectedItems in its current folder; in the column
// view its columnSelection in the column focus folder. Nothing selected: the
// folder's summary; one item: its summary; more: "%d items selected".
QString text(const TabModel& tab, const Localization& loc, const InfoReader& readInfo = readFileInfo);
// "name · kind · size · Created date · Modified date", the parts that are
// known. Folders never show a size.
QString summary(const Path& url, bool isDirectory, const Localization& loc,
                const InfoReader& readInfo = readFileInfo);
// "Folder" for a folder; otherwise, for an item that exists, the description
// of the type its name suggests, in the user's locale; otherwise the extension
// in upper case; no kind for an unknown type without extension. Never reads
// the file's contents.
std::optional<QString> kind(const Path& url, bool isDirectory, const Localization& loc);
}  // namespace WindowTitle

// The two texts of the bar under a pane.
namespace StatusBarText {
// "%d selected · %@ total" for the tab's selected items ("%d selected" when
// they are all folders, whose sizes are not known), or "%d items" counting
// every listed item; "%d of %d shown" while the filter hides some; and a note
// while the listing shown is an earlier one. The parts are joined by the
// language's separator.
QString leading(const TabModel& tab, const Localization& loc);
// "%@ free" for the volume of the tab's folder; absent when unknown.
std::optional<QString> freeText(const TabModel& tab, const Localization& loc,
                                const CapacityReader& readCapacity = readAvailableCapacity);
}  // namespace StatusBarText

// What the info sheet of one item shows: its title and label/value rows. A
// folder's size is computed on the background pool when the model is created;
// until it arrives the size row reads "Calculating…". Destroying the model
// (closing the sheet) stops that walk. UI thread only.
class InfoSheetModel : public QObject {
    Q_OBJECT
public:
    struct Row {
        L10nKey label;
        QString value;
        bool operator==(const Row&) const = default;
    };

    // `info` is the item's details as read when the sheet opens; absent when
    // they could not be read (the sheet then has a title and no rows).
    InfoSheetModel(Path url, std::optional<FileInfo> info, Localization loc,
                   DirectorySizer sizeOfFolder = measureDirectorySize, QObject* parent = nullptr);
    ~InfoSheetModel() override;

    const Path& url() const { return m_url; }
    const std::optional<FileInfo>& info() const { return m_info; }
    const std::optional<std::int64_t>& folderSize() const { return m_folderSize; }
    const Localization& localization() const { return m_loc; }

    // The info's name, or the last component of the URL without info.
    QString title() const;
    // Kind, the link target for a symbolic link, Size, then Created,
    // Modified and Permissions where known.
    std::vector<Row> rows() const;
    QString labelText(const Row& row) const { return m_loc.text(row.label); }
    QString sizeText() const;
    // "Folder", the extension in upper case, or "—"; for a symbolic link,
    // that it is one, and of what.
    QString kindText() const;

    void setLocalization(const Localization& loc);
    // The item's permission bits changed (from the sheet's own editor).
    void setPosixPermissions(int mode);

signals:
    // The rows changed: the folder size arrived, the permissions or the
    // language changed.
    void rowsChanged();

private:
    const Path m_url;
    std::optional<FileInfo> m_info;
    Localization m_loc;
    std::optional<std::int64_t> m_folderSize;
    std::shared_ptr<std::atomic<bool>> m_cancelWalk = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace corvane
