#pragma once

#include <optional>
#include <vector>

#include <QByteArray>

#include "app/models/workspace/session_state.h"

class QSettings;

namespace corvane {

class WorkspaceModel;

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
// parent instead (checked off the UI thread). UI thread only. At start-up the
// workspace is made from the state instead (WorkspaceModel's constructor), so
// that no default folder is listed first.
void restore(WorkspaceModel& workspace, const SessionState& state);

}  // namespace SessionStore

}  // namespace corvane
