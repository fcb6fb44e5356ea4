#pragma once

#include <set>

#include <QListWidget>
#include <QWidget>

class QLabel;
class QToolButton;

namespace corvane {

class AppSettings;
class FavoritesStore;
class DevicesSection;
class NetworkSection;
class VolumeMonitor;
class ServerMounts;
class ServerPrompts;
class TrashModel;
class WorkspaceModel;

// The bookmarks list: dragging rows reorders the store's list (the store is
// the truth; the rows are rebuilt from it), never the widget's own items.
class BookmarkList : public QListWidget {
    Q_OBJECT
public:
    explicit BookmarkList(QWidget* parent = nullptr);

signals:
    // Rows (indices before the move) to put before `destination`.
    void moveRequested(const std::set<int>& rows, int destination);

protected:
    void dropEvent(QDropEvent* event) override;
};

// The sidebar column: the standard places, the bookmarks with their add
// button and context menu, and the float-on-top pin. Choosing an entry
// navigates the active tab of the active pane. UI thread only; the models
// must outlive the view.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    SidebarView(WorkspaceModel* workspace, FavoritesStore* favorites, AppSettings* settings, QWidget* parent = nullptr);

    QListWidget* places() const { return m_places; }
    BookmarkList* bookmarks() const { return m_bookmarks; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* pinButton() const { return m_pin; }

    // Adds the Trash place after the standard places: choosing it opens the
    // trash in the active tab; its icon shows whether the trash holds anything.
    void setTrash(TrashModel* trash);
    // Adds the Network section (servers), above the pin.
    void setServers(ServerMounts* servers, ServerPrompts* prompts);
    NetworkSection* network() const { return m_network; }
    // Adds the Devices section (drives), above Network.
    void setDevices(VolumeMonitor* devices);
    DevicesSection* devices() const { return m_devices; }

    // The bookmark row's context menu (one entry: remove), for the row at `row`.
    QMenu* bookmarkMenu(int row);

protected:
    void changeEvent(QEvent* event) override;

private:
    void choosePlace(int row);
    void chooseBookmark(int row);
    void addCurrentFolder();
    void rebuildPlaces();
    void rebuildBookmarks();
    void updatePin();
    void relabel();

    WorkspaceModel* m_workspace;
    FavoritesStore* m_favorites;
    AppSettings* m_settings;
    TrashModel* m_trash = nullptr;
    QLabel* m_placesTitle;
    QLabel* m_bookmarksTitle;
    QListWidget* m_places;
    BookmarkList* m_bookmarks;
    QToolButton* m_add;
    QToolButton* m_pin;
    NetworkSection* m_network = nullptr;
    DevicesSection* m_devices = nullptr;
};

}  // namespace corvane
