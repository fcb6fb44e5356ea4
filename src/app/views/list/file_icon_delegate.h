#pragma once

#include <string>
#include <unordered_set>

#include <QPointer>
#include <QStyledItemDelegate>

#include "core/file_item.h"

class QAbstractItemView;

namespace corvane {

class IconCache;

// Draws the name cell of a file row with the item's icon from an IconCache.
// A row whose icon has not arrived draws the dimmed placeholder and asks the
// cache once; the lookup runs off the UI thread and the view repaints when it
// lands. The icon is drawn from the picture closest to its size in device
// pixels, so it stays sharp at fractional and double scale factors.
// UI thread only; `cache` must outlive the delegate.
class FileIconDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    FileIconDelegate(IconCache* cache, QAbstractItemView* view, int nameColumn = 0);

    // The icon the row shows now: the cached one, else the placeholder (and a
    // lookup starts unless one is already running for that path).
    QIcon iconFor(const FileItem& item) const;
    bool isPending(const Path& url) const { return m_pending.count(url.native()) > 0; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void iconArrived(const Path& url);

    IconCache* m_cache;
    QPointer<QAbstractItemView> m_view;
    int m_nameColumn;
    // Paths whose lookup is running: a repaint must not start another.
    mutable std::unordered_set<std::string> m_pending;
    bool m_repaintQueued = false;
};

}  // namespace corvane
