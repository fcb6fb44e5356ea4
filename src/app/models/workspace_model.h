#pragma once

#include <vector>

#include <QObject>
#include <QUuid>

#include "app/models/sidebar_item.h"

namespace corvane {

class PaneModel;

// The root model of the window: exactly two panes (left, right), which one is
// active, the sidebar's fixed places and the window-wide hidden-files flag.
// Owns its panes (as QObject children). Created once at start-up; lives on the
// UI thread and is only touched there; setters notify only on change.
class WorkspaceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid activePaneID READ activePaneID WRITE setActivePaneID NOTIFY activePaneIDChanged)
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY showHiddenChanged)

public:
    // The left pane opens on the home folder, the right on the Documents folder
    // (neither checked for existence; a missing one shows as the tab's load
    // error); the left pane is active.
    explicit WorkspaceModel(bool showHidden, QObject* parent = nullptr);

    // Always two, left first; the window hiding a pane does not remove it.
    const std::vector<PaneModel*>& panes() const { return m_panes; }
    const QUuid& activePaneID() const { return m_activePaneID; }
    // The pane named by activePaneID, or the left pane when it names none.
    PaneModel* activePane() const;
    const std::vector<SidebarItem>& sidebarItems() const { return m_sidebarItems; }
    bool showHidden() const { return m_showHidden; }

    // Views assign this when the user clicks into or acts in a pane.
    void setActivePaneID(const QUuid& id);
    // Activates the pane `offset` places to the right (negative: left) of the
    // active one; nothing happens past either end (no wrap-around) or when no
    // pane is active.
    void focusAdjacentPane(int offset);
    // Only the workspace's flag; see applyShowHidden for the tabs.
    void setShowHidden(bool show);
    // Sets the flag, then assigns it to every tab of every pane in pane and tab
    // order, which reloads each tab even when its flag is unchanged.
    void applyShowHidden(bool show);

signals:
    void activePaneIDChanged();
    void showHiddenChanged();

private:
    std::vector<PaneModel*> m_panes;
    QUuid m_activePaneID;
    std::vector<SidebarItem> m_sidebarItems;
    bool m_showHidden = false;
};

}  // namespace corvane
