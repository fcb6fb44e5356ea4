#pragma once

#include <vector>

#include <QObject>
#include <QUuid>

#include "app/models/workspace/session_state.h"
#include "core/listing/file_item.h"

namespace corvane {

class TabModel;

// One of the window's two panes: an ordered, never empty list of tabs and the
// identity of the active one. Owns its tabs (as QObject children). Lives on the
// UI thread and is only touched there; setters notify only on change.
class PaneModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid activeTabID READ activeTabID WRITE setActiveTabID NOTIFY activeTabIDChanged)

public:
    // Starts with one tab on `url`, which starts loading at once; with a
    // `fallback`, that tab opens there when `url` is no folder (see TabModel).
    PaneModel(const Path& url, bool showHidden, QObject* parent = nullptr, Path fallback = {});
    // Starts with the stored tabs (see openTabs); `stored` holds at least one.
    PaneModel(const SessionState::Pane& stored, bool showHidden, QObject* parent = nullptr);

    const QUuid& id() const { return m_id; }
    // In strip order, left to right; never empty.
    const std::vector<TabModel*>& tabs() const { return m_tabs; }
    const QUuid& activeTabID() const { return m_activeTabID; }
    // The tab named by activeTabID, or the first tab when it names none.
    TabModel* activeTab() const;

    // The tab strip assigns this when the user picks a tab.
    void setActiveTabID(const QUuid& id);
    // Appends a new tab at the end and makes it active.
    TabModel* addTab(const Path& url, bool showHidden);
    // Appends a tab for each of `urls`, in order, and makes the last one
    // active, telling observers once: a strip follows with one rebuild
    // however many tabs arrive. Nothing happens for an empty list.
    // `fallbacks`, when given, holds one per URL (see TabModel's fallback).
    std::vector<TabModel*> addTabs(const std::vector<Path>& urls, bool showHidden,
                                   const std::vector<Path>& fallbacks = {});
    // Appends the stored tabs with their view modes and activates the stored
    // one; a tab whose folder is gone opens its nearest existing parent.
    void openTabs(const SessionState::Pane& stored, bool showHidden);
    // Removes the tab; when it was active, its left neighbour (or the new first
    // tab) becomes active. Ignored for the last tab and for an unknown id. The
    // removed tab is deleted on the next turn of the event loop, so a view may
    // still read it from the signal handlers.
    void closeTab(const QUuid& id);

signals:
    void tabsChanged();
    void activeTabIDChanged();

private:
    const QUuid m_id = QUuid::createUuid();
    std::vector<TabModel*> m_tabs;
    QUuid m_activeTabID;
};

}  // namespace corvane
