#pragma once

#include <set>
#include <vector>

#include <QObject>
#include <QString>
#include <QUuid>

#include "core/listing/file_item.h"

class QSettings;

namespace corvane {

// A bookmarked folder. Identified by `id`; equal over all three fields.
struct Favorite {
    QUuid id;
    QString name;  // the folder's last path component when added, "/" for the root
    Path path;     // the folder, byte-exact

    friend bool operator==(const Favorite&, const Favorite&) = default;
};

size_t qHash(const Favorite& favorite, size_t seed = 0);

// The user's bookmarks, kept in the preferences store under "favorites" as a
// JSON array of {"id", "name", "path"} objects in list order. Every change is
// written through and flushed at once. Stored data that does not decode (not
// an array, an entry lacking a key, a key of the wrong type) is ignored
// silently: the list starts empty and the next change overwrites it.
// UI thread only.
class FavoritesStore : public QObject {
    Q_OBJECT
public:
    // `defaults` is not owned and must outlive this object.
    explicit FavoritesStore(QSettings& defaults, QObject* parent = nullptr);

    const std::vector<Favorite>& items() const { return m_items; }

    // Appends `folder` named by its last component ("/" for the root) unless a
    // bookmark already has the same path. Paths are compared as they are
    // written, not resolved: a folder reached through a symbolic link is a
    // different bookmark. Trailing slashes are dropped first.
    void add(const Path& folder);

    // Removes every bookmark with this id; writes the list even when none had it.
    void remove(const QUuid& id);

    // List move: the bookmarks at `fromOffsets` go, in their relative order,
    // before the one at `toOffset` (an index into the list before the move;
    // the size means the end). Offsets outside the list are ignored.
    void move(const std::set<int>& fromOffsets, int toOffset);

signals:
    void itemsChanged();

private:
    void setItems(std::vector<Favorite> items);  // notifies when they differ
    void persist();

    QSettings& m_defaults;
    std::vector<Favorite> m_items;
};

}  // namespace corvane
