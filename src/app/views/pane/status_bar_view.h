#pragma once

#include <cstdint>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "app/models/settings/localization.h"
#include "app/models/workspace/free_space_model.h"

class QLabel;

namespace corvane {

class SearchModel;
class TabModel;
class TrashModel;

// The line under a pane's content: the item count or the selection's size at
// the start, the free space of the folder's volume at the end. The free space
// is asked of its model whenever the tab's folder or listing changes or a
// load of it ends (a file operation changes it, also one in another folder of
// the same volume); an answer for a folder the tab has since left is dropped.
// UI thread only.
class StatusBarView : public QWidget {
    Q_OBJECT
public:
    // `readCapacity` runs on background threads.
    explicit StatusBarView(QWidget* parent = nullptr, CapacityReader readCapacity = readAvailableCapacity);

    void setTab(TabModel* tab);
    // In the trash place the count is of trashed items, not of what the
    // trash's storage folder holds. `trash` must outlive the view.
    void setTrash(TrashModel* trash);
    // While the tab shows its file search: the count of results and of the
    // selected ones. Null when the tab shows a folder.
    void setSearch(SearchModel* search);

    QString leadingText() const;
    QString freeText() const;  // empty while unknown

protected:
    void changeEvent(QEvent* event) override;

private:
    void relabel();
    void updateLeading();
    void updateFree();
    void requestCapacity();

    QPointer<TabModel> m_tab;
    TrashModel* m_trash = nullptr;
    QPointer<SearchModel> m_search;
    QObject* m_searchContext = nullptr;  // parent of the connections to m_search
    QObject* m_tabContext = nullptr;  // parent of the connections to m_tab
    FreeSpaceModel* m_freeSpace;
    QLabel* m_leading;
    QLabel* m_free;
};

}  // namespace corvane
