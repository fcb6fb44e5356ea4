#pragma once

#include <optional>
#include <string>
#include <unordered_set>

#include <QFont>
#include <QPointer>
#include <QStyledItemDelegate>

#include "core/listing/file_item.h"

class QAbstractItemView;

namespace corvane {

class IconCache;

// Draws the cells of a file row: the name cell with the item's icon from an
// IconCache (with an emblem for a symbolic link) in the name font, and every
// cell of a cut item faded. A row whose icon has not arrived draws the dimmed
// placeholder and asks the cache once; the lookup runs off the UI thread and
// the view repaints when it lands. The icon is drawn from the picture closest
// to its size in device pixels, so it stays sharp at fractional and double
// scale factors.
// UI thread only; `cache` must outlive the delegate.
class FileIconDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    FileIconDelegate(IconCache* cache, QAbstractItemView* view, int nameColumn = 0);

    // The icon the row shows now: the cached one, else the placeholder (and a
    // lookup starts unless one is already running for that path).
    QIcon iconFor(const FileItem& item) const;
    bool isPending(const Path& url) const { return m_pending.count(url.native()) > 0; }

    // The font of the names; the view's own font until set.
    void setNameFont(const QFont& font) { m_nameFont = font; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void iconArrived(const Path& url);

    IconCache* m_cache;
    QPointer<QAbstractItemView> m_view;
    int m_nameColumn;
    std::optional<QFont> m_nameFont;
    // Paths whose lookup is running: a repaint must not start another.
    mutable std::unordered_set<std::string> m_pending;
    bool m_repaintQueued = false;
};

}  // namespace corvane
