#pragma once

#include <string>
#include <unordered_set>

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include "core/listing/file_item.h"

namespace corvane {

// The rows of the fuzzy finder palette: the current results, each with the
// path shown under its name, and which row is highlighted. At most a hundred
// rows, so a new ranking simply replaces them all. UI thread only.
class FuzzyResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        FileItemRole = Qt::UserRole + 1,
        PathRole,         // QString: relative to the searched folder, else the full path
        HighlightedRole,  // bool
    };

    explicit FuzzyResultsModel(QObject* parent = nullptr);

    // `rootPrefix` is the canonical searched folder ending in "/".
    void setResults(const FileItemList& results, const std::string& rootPrefix);
    void setHighlighted(int row);
    const FileItem* itemAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    FileItemList m_items;
    QStringList m_paths;
    int m_highlighted = -1;
    mutable std::unordered_set<std::string> m_pendingIcons;
};

// Two lines per result: icon and name, and under them the path truncated in
// the middle; the highlighted row on the secondary background.
class FuzzyResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setNameFont(const QFont& font) { m_nameFont = font; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QFont m_nameFont;
};

}  // namespace corvane
