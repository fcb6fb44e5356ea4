#pragma once

#include <optional>
#include <vector>

#include <QByteArray>

#include "core/listing/file_item.h"

class QSettings;

namespace corvane {

class WorkspaceModel;

// The workspace as it was at quit, so the next start opens where the user
// left off: each pane's tabs (folder and view mode), the active tab of each
// pane, the active pane and the window's geometry. The divider and the right
// pane's visibility are settings of their own and are not repeated here.
struct SessionState {
    struct Tab {
        Path folder;
        ViewMode viewMode = ViewMode::list;
        bool operator==(const Tab&) const = default;
    };
    struct Pane {
        std::vector<Tab> tabs;  // never empty once loaded
        int activeTab = 0;      // an index into tabs
        bool operator==(const Pane&) const = default;
    };
    std::vector<Pane> panes;  // left first; at most two
    int activePane = 0;
    QByteArray windowGeometry;  // opaque, from QWidget::saveGeometry
    bool operator==(const SessionState&) const = default;
};

namespace SessionStore {

// A stored session holds at most this many tabs per pane; more are dropped
// (a damaged or hostile file must not open thousands of tabs).
inline constexpr int maxTabsPerPane = 50;

SessionState capture(const WorkspaceModel& workspace, QByteArray windowGeometry);

// Writes the state under the "session" group, replacing what was there, and
// flushes the store.
void save(QSettings& store, const SessionState& state);

// The stored state, checked: the entries stored are read (never a stored
// count), each value must have its type, folders must be absolute paths
// without NUL bytes, unknown view modes become the list, indexes are clamped,
// panes without a usable tab are left out. Nothing when no session was stored.
std::optional<SessionState> load(QSettings& store);

// Replaces each pane's tabs with the stored ones (a pane the state leaves
// out keeps its tabs) and activates the stored tab and pane. Restored tabs
// start listing at once; one whose folder is gone opens its nearest existing
// parent instead (checked with the listing, off the UI thread). UI thread only.
void restore(WorkspaceModel& workspace, const SessionState& state);

}  // namespace SessionStore

}  // namespace corvane
