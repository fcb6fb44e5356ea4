#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>

#include "app/models/workspace/tab_model.h"
#include "core/listing/file_item.h"

namespace corvane {

// The state of a tab shown as columns: a chain whose first column lists
// rootURL and each further column lists the single folder selected in the
// column before it. Each column has its own selection and range anchor.
//
// UI thread only. Listings run on the background pool; a result is applied
// only while the model exists, the index is still inside the chain, the column
// there still lists the same folder and is still waiting for that load's
// generation number. So within one column only the load started last
// publishes, whatever order the listings finish in.
class ColumnBrowserModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int activeColumnIndex READ activeColumnIndex WRITE setActiveColumnIndex NOTIFY
                   activeColumnIndexChanged)

public:
    enum class SelectMode {
        single,  // the item becomes the whole selection
        toggle,  // the item is added or removed
        extend,  // the range from the anchor to the item
    };

    struct Column {
        explicit Column(Path folder) : url(std::move(folder)) {}

        const Path& id() const { return url; }

        Path url;  // the folder this column lists; constant
        FileItemList items;  // in listing order; empty until loaded
        UrlSet selection;  // may hold vanished items between loads
        std::optional<Path> anchorID;  // the item last selected in single or toggle mode
        bool isLoading = true;  // until a current load publishes
        std::uint64_t loadGeneration = 0;  // the load this column waits for

        bool operator==(const Column&) const = default;
    };

    // Lists one folder; called on a background thread. Throwing gives an empty
    // column.
    using Lister = std::function<FileItemList(const Path& folder, bool showHidden)>;
    using UrlHandler = std::function<void(const Path&)>;

    // Creates no column and starts no load until start().
    ColumnBrowserModel(Path rootURL, bool showHidden, QObject* parent = nullptr);
    // The same, listing folders with `lister` in place of the file system.
    ColumnBrowserModel(Path rootURL, bool showHidden, Lister lister, QObject* parent = nullptr);
    ~ColumnBrowserModel() override;

    const Path& rootURL() const { return m_rootURL; }
    bool showHidden() const { return m_showHidden; }
    const std::vector<Column>& columns() const { return m_columns; }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    const Column* column(int index) const;  // null outside the chain
    int activeColumnIndex() const { return m_activeColumnIndex; }

    void setActiveColumnIndex(int index);
    // Called when the user opens a folder or a file; both default to nothing.
    void setOnNavigate(UrlHandler handler) { m_onNavigate = std::move(handler); }
    void setOnOpenFile(UrlHandler handler) { m_onOpenFile = std::move(handler); }

    // Replaces the chain by one column for rootURL and loads it.
    void start();
    // With a new value, reloads every column in order and keeps the chain.
    void setShowHidden(bool value);
    // Loads every column again, in order from the first (when the tab reloads).
    // Old items stay until the new listing arrives.
    void reload();

    // Changes the selection of column `index`, drops every column after it and,
    // when exactly one folder is left selected there, opens a column for it.
    // A URL not listed in the column is still selected but opens nothing.
    void select(const Path& url, int index, SelectMode mode);
    // Calls onNavigate for a folder, onOpenFile for a file; nothing when the
    // column does not list the URL.
    void open(const Path& url, int index);

    FileItemList selectedItems(int index) const;  // in items order; empty outside the chain
    Path deepestDirectory() const;  // the last column's folder; rootURL without columns
    FileItemList deepestSelection() const;  // of the last column with a selection
    std::optional<FileItem> deepestSelectedFile() const;  // when that is one file

signals:
    // Columns were added or removed (or replaced by start()).
    void chainChanged();
    void columnItemsChanged(int index);
    void columnSelectionChanged(int index);
    void columnLoadingChanged(int index);
    // After any of the four above: anything in `columns` changed.
    void columnsChanged();
    void activeColumnIndexChanged();

private:
    void load(int index);
    void publish(int index, const Path& url, std::uint64_t generation, FileItemList items);
    const FileItem* item(const Path& url, int index) const;
    bool inChain(int index) const { return index >= 0 && index < columnCount(); }

    const Path m_rootURL;
    bool m_showHidden;
    Lister m_lister;
    std::vector<Column> m_columns;
    int m_activeColumnIndex = 0;
    UrlHandler m_onNavigate;
    UrlHandler m_onOpenFile;
    std::uint64_t m_nextLoadGeneration = 0;  // the last number handed out
};

}  // namespace corvane
