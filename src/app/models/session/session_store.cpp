/*
 * Turns a workspace's panes and tabs into a SessionState, writes it into a QSettings "session"
 * group, reads it back with every value checked, and applies a state to a workspace. Each pane is
 * a subgroup, pane0 and pane1, holding its active tab index and a "tabs" array of folder bytes and
 * view mode names. Loading reads the array entries that exist rather than the stored size, caps
 * the tabs per pane, skips tabs whose folder is unusable and maps the stored active index onto the
 * tabs kept. restore() opens the new tabs before closing the old ones.
 */
#include "app/models/session/session_store.h"

#include <algorithm>
#include <climits>

#include <QSettings>

#include "app/models/search/search_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"

namespace corvane {

namespace {

const QString groupName = QStringLiteral("session");
const QString keyActivePane = QStringLiteral("activePane");
const QString keyWindowGeometry = QStringLiteral("windowGeometry");
const QString keyActiveTab = QStringLiteral("activeTab");
const QString keyTabs = QStringLiteral("tabs");
const QString keyFolder = QStringLiteral("folder");
const QString keyViewMode = QStringLiteral("viewMode");
// Stored geometry larger than this is ignored on load.
constexpr qsizetype maxGeometryBytes = 4096;

// Pane index 0 gives "pane0", 1 gives "pane1".
QString paneGroup(std::size_t index) { return QStringLiteral("pane%1").arg(index); }

// Folders are kept as their bytes: a name that is not valid UTF-8 must come
// back exactly.
std::optional<Path> folderFromStored(const QVariant& value)
{
    // save() writes folders as a QByteArray; text or any other type is refused.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    // The path must be non-empty, shorter than PATH_MAX, start with '/' and hold no NUL byte, and
    // is then normalized lexically, so "/a/./b/../c" becomes "/a/c".
    if (bytes.isEmpty() || bytes.size() >= PATH_MAX || !bytes.startsWith('/') || bytes.contains('\0'))
        return std::nullopt;
    return Path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))).lexically_normal();
}

// A stored index: a whole number, as the store writes it (INI files read it
// back as text); nothing for any other type or text.
std::optional<int> storedIndex(const QVariant& value)
{
    bool ok = false;
    int index = 0;
    // Only integer types and text are read; a double, a bool or text that is not a whole number
    // gives nothing, and so does a negative value.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::QString:
        index = value.toInt(&ok);
        break;
    default:
        break;
    }
    return ok && index >= 0 ? std::optional(index) : std::nullopt;
}

int clampedIndex(const QVariant& value, int count)
{
    // A stored 7 with 3 entries gives 2; a missing or unreadable value gives 0, as does a count of
    // 0.
    return std::min(storedIndex(value).value_or(0), std::max(count - 1, 0));
}

// The array's entries as they are in the store ("1", "2"... by position),
// ordered by position. The stored count is not trusted: a damaged file can
// claim billions of tabs it does not hold.
std::vector<std::pair<int, QString>> storedEntries(QSettings& store)
{
    std::vector<std::pair<int, QString>> entries;
    store.beginGroup(keyTabs);
    // QSettings writes array entries as groups named "1", "2"..., so only child groups are read
    // and the stored size key is never consulted.
    for (const QString& name : store.childGroups()) {
        bool ok = false;
        const int position = name.toInt(&ok);
        if (ok && position >= 1)
            entries.emplace_back(position, name);
    }
    store.endGroup();
    // Sorted by the number, not the name, so "10" comes after "2".
    std::sort(entries.begin(), entries.end());
    return entries;
}

SessionState::Pane loadPane(QSettings& store)
{
    SessionState::Pane pane;
    // The stored active index counts every stored tab; dropped ones shift it.
    const int wantedActive = storedIndex(store.value(keyActiveTab)).value_or(0);
    for (const auto& [position, name] : storedEntries(store)) {
        // The cap counts kept tabs, so skipped entries do not use it up.
        if (static_cast<int>(pane.tabs.size()) >= SessionStore::maxTabsPerPane)
            break;
        store.beginGroup(keyTabs + QLatin1Char('/') + name);
        const auto folder = folderFromStored(store.value(keyFolder));
        const QVariant storedMode = store.value(keyViewMode);
        store.endGroup();
        if (!folder)
            continue;
        // A mode that is not text or not a known name falls back to the list view.
        const auto mode = storedMode.typeId() == QMetaType::QString
                              ? viewModeFromRaw(storedMode.toString().toStdString())
                              : std::nullopt;
        if (position - 1 <= wantedActive)
            pane.activeTab = static_cast<int>(pane.tabs.size());
        pane.tabs.push_back({*folder, mode.value_or(ViewMode::list)});
    }
    return pane;
}

}  // namespace

SessionState SessionStore::capture(const WorkspaceModel& workspace, QByteArray windowGeometry)
{
    SessionState state;
    const auto& panes = workspace.panes();
    for (std::size_t p = 0; p < panes.size(); ++p) {
        SessionState::Pane pane;
        const auto& tabs = panes[p]->tabs();
        for (std::size_t t = 0; t < tabs.size(); ++t) {
            // A tab showing its search reopens on the folder it searched.
            pane.tabs.push_back({SearchModel::folderOf(*tabs[t]), tabs[t]->viewMode()});
            if (tabs[t] == panes[p]->activeTab())
                pane.activeTab = static_cast<int>(t);
        }
        if (panes[p] == workspace.activePane())
            state.activePane = static_cast<int>(p);
        state.panes.push_back(std::move(pane));
    }
    state.windowGeometry = std::move(windowGeometry);
    return state;
}

void SessionStore::save(QSettings& store, const SessionState& state)
{
    // The whole group is removed first, so a session with fewer panes or tabs leaves none of the
    // old entries behind.
    store.remove(groupName);
    store.beginGroup(groupName);
    store.setValue(keyActivePane, state.activePane);
    store.setValue(keyWindowGeometry, state.windowGeometry);
    for (std::size_t p = 0; p < state.panes.size(); ++p) {
        const SessionState::Pane& pane = state.panes[p];
        store.beginGroup(paneGroup(p));
        store.setValue(keyActiveTab, pane.activeTab);
        // beginWriteArray numbers entries from 1, the form storedEntries() reads back.
        store.beginWriteArray(keyTabs, static_cast<int>(pane.tabs.size()));
        for (std::size_t t = 0; t < pane.tabs.size(); ++t) {
            store.setArrayIndex(static_cast<int>(t));
            const std::string& bytes = pane.tabs[t].folder.native();
            // Written as raw bytes so that folderFromStored() gets the exact name back.
            store.setValue(keyFolder, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
            store.setValue(keyViewMode, QString::fromLatin1(rawValue(pane.tabs[t].viewMode)));
        }
        store.endArray();
        store.endGroup();
    }
    store.endGroup();
    store.sync();
}

std::optional<SessionState> SessionStore::load(QSettings& store)
{
    // No group means no session was ever saved, which callers tell apart from a session that is
    // unusable.
    if (!store.childGroups().contains(groupName))
        return std::nullopt;
    store.beginGroup(groupName);
    SessionState state;
    // At most two panes are read, stopping at the first with no usable tab, so a pane1 without a
    // pane0 is dropped.
    for (std::size_t p = 0; p < 2; ++p) {
        store.beginGroup(paneGroup(p));
        SessionState::Pane pane = loadPane(store);
        store.endGroup();
        if (pane.tabs.empty())
            break;  // a later pane cannot stand in for a missing left one
        state.panes.push_back(std::move(pane));
    }
    // Clamped to the panes actually loaded, so a stored 1 with one pane gives 0.
    state.activePane = clampedIndex(store.value(keyActivePane), static_cast<int>(state.panes.size()));
    const QVariant geometry = store.value(keyWindowGeometry);
    // The geometry is kept only as a byte array of at most maxGeometryBytes; otherwise it is left
    // empty.
    if (geometry.typeId() == QMetaType::QByteArray && geometry.toByteArray().size() <= maxGeometryBytes)
        state.windowGeometry = geometry.toByteArray();
    store.endGroup();
    // When not even the first pane kept a tab, nothing is returned.
    if (state.panes.empty())
        return std::nullopt;
    return state;
}

void SessionStore::restore(WorkspaceModel& workspace, const SessionState& state)
{
    const auto& panes = workspace.panes();
    // Only panes that both the workspace and the state have are touched.
    for (std::size_t p = 0; p < std::min(panes.size(), state.panes.size()); ++p) {
        PaneModel* pane = panes[p];
        // The tab list is copied before opening, so only the tabs that were there before are
        // closed by id and the new ones stay.
        const std::vector<TabModel*> previous = pane->tabs();
        pane->openTabs(state.panes[p], workspace.showHidden());
        for (TabModel* old : previous)
            pane->closeTab(old->id());
    }
    // An active pane index outside the workspace's panes is ignored.
    if (state.activePane >= 0 && static_cast<std::size_t>(state.activePane) < panes.size())
        workspace.setActivePaneID(panes[static_cast<std::size_t>(state.activePane)]->id());
}

}  // namespace corvane
