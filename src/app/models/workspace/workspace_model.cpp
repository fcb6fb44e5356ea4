/*
 * Builds the workspace's two panes, either from a stored session or on default places, and moves
 * focus between them by id. applyShowHidden pushes the flag into every tab. leaveLocation runs
 * when the volume monitor given to setDevices reports an unmount. It moves tabs off the vanished
 * mount to the nearest folder that still exists, found in the background.
 */
#include "app/models/workspace/workspace_model.h"
#include "app/models/jobs/jobs_model.h"
#include "app/models/questions/question_board.h"

#include <algorithm>

#include <QPointer>

#include "app/models/gio/volume_monitor.h"
#include "app/models/support/async.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/pasteboard.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/undo_coordinator.h"
#include "core/filesystem/file_system_service.h"

namespace corvane {

WorkspaceModel::WorkspaceModel(bool showHidden, QObject* parent) : WorkspaceModel(showHidden, SessionState{}, parent) {}

WorkspaceModel::WorkspaceModel(bool showHidden, const SessionState& session, QObject* parent)
    : QObject(parent), m_sidebarItems(SidebarItem::defaults()), m_showHidden(showHidden),
      m_undo(new UndoCoordinator(this)), m_pasteboard(new Pasteboard(this)), m_jobs(new JobsModel(this)),
      m_questions(new QuestionBoard(this))
{
    const Path home = standardPlace(SidebarLabel::home);
    // Exactly two panes are always built, so m_panes.front() and m_panes[1] exist. A stored pane
    // with no tabs counts as left out.
    for (std::size_t p = 0; p < 2; ++p) {
        if (p < session.panes.size() && !session.panes[p].tabs.empty())
            m_panes.push_back(new PaneModel(session.panes[p], showHidden, this));
        else if (p == 0)
            m_panes.push_back(new PaneModel(home, showHidden, this));
        else  // minimal desktops often have no Documents folder
            m_panes.push_back(new PaneModel(standardPlace(SidebarLabel::documents), showHidden, this, home));
    }
    // An index outside the session's panes falls back to the left pane; e.g. activePane 1 with one
    // stored pane picks pane 0.
    const bool storedPane = session.activePane >= 0 && static_cast<std::size_t>(session.activePane) < session.panes.size();
    m_activePaneID = m_panes[storedPane ? static_cast<std::size_t>(session.activePane) : 0]->id();
}

PaneModel* WorkspaceModel::activePane() const
{
    const auto it = std::find_if(m_panes.begin(), m_panes.end(),
                                 [this](const PaneModel* pane) { return pane->id() == m_activePaneID; });
    // Falls back to the left pane when the id matches no pane.
    return it != m_panes.end() ? *it : m_panes.front();
}

void WorkspaceModel::setActivePaneID(const QUuid& id)
{
    if (m_activePaneID == id)
        return;
    m_activePaneID = id;
    emit activePaneIDChanged();
}

void WorkspaceModel::focusAdjacentPane(int offset)
{
    const auto it = std::find_if(m_panes.begin(), m_panes.end(),
                                 [this](const PaneModel* pane) { return pane->id() == m_activePaneID; });
    if (it == m_panes.end())
        return;
    // E.g. active index 1 with offset -1 gives 0; offset +1 gives 2, which is out of range and
    // ignored.
    const auto target = (it - m_panes.begin()) + static_cast<std::ptrdiff_t>(offset);
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(m_panes.size()))
        return;
    setActivePaneID(m_panes[static_cast<std::size_t>(target)]->id());
}

void WorkspaceModel::setShowHidden(bool show)
{
    if (m_showHidden == show)
        return;
    m_showHidden = show;
    emit showHiddenChanged();
}

void WorkspaceModel::applyShowHidden(bool show)
{
    setShowHidden(show);
    for (PaneModel* pane : m_panes)
        for (TabModel* tab : pane->tabs())
            tab->setShowHidden(show);
}

void WorkspaceModel::setDevices(VolumeMonitor* devices)
{
    m_devices = devices;
    if (m_devices)
        connect(m_devices, &VolumeMonitor::unmounted, this, &WorkspaceModel::leaveLocation);
}

void WorkspaceModel::leaveLocation(const Path& gone)
{
    // QPointer lets a tab closed before the lookup ends read as null instead of dangling.
    std::vector<QPointer<TabModel>> affected;
    for (PaneModel* pane : m_panes)
        for (TabModel* tab : pane->tabs()) {
            const Path relative = tab->currentDirectory().lexically_relative(gone);
            // E.g. /media/usb/docs against /media/usb gives docs, and gone itself gives ".", so
            // both are affected; /home gives ../../home and is skipped.
            if (!relative.empty() && *relative.begin() != "..")
                affected.emplace_back(tab);
        }
    if (affected.empty())
        return;
    // The search starts at gone's parent, because gone no longer exists.
    runInBackground(
        this, [gone] { return FileSystemService().nearestExistingFolder(gone.parent_path()); },
        [affected, gone](const Path& folder) {
            for (const QPointer<TabModel>& tab : affected) {
                // Checked again on completion, because a tab may have navigated meanwhile; only
                // tabs still inside gone are moved.
                const Path relative = tab ? tab->currentDirectory().lexically_relative(gone) : Path();
                if (tab && !relative.empty() && *relative.begin() != "..")
                    tab->navigate(folder);
            }
        });
}

}  // namespace corvane
