/*
 * Holds a pane's tabs in strip order and the active tab's id. Both constructors leave at least one
 * TabModel, owned as a child of the pane. addTabs appends tabs in batches, and addTab and openTabs
 * go through it: it makes the last new tab active and emits tabsChanged, then activeTabIDChanged,
 * once per batch. closeTab never empties the pane and settles the active id before signalling.
 */
#include "app/models/workspace/pane_model.h"

#include <algorithm>

#include "app/models/workspace/tab_model.h"

namespace corvane {

PaneModel::PaneModel(const Path& url, bool showHidden, QObject* parent, Path fallback) : QObject(parent)
{
    auto* tab = new TabModel(url, showHidden, this, std::move(fallback));
    m_tabs.push_back(tab);
    m_activeTabID = tab->id();
}

PaneModel::PaneModel(const SessionState::Pane& stored, bool showHidden, QObject* parent) : QObject(parent)
{
    Q_ASSERT(!stored.tabs.empty());
    openTabs(stored, showHidden);
}

void PaneModel::openTabs(const SessionState::Pane& stored, bool showHidden)
{
    // A folder gone since the last quit opens its nearest existing parent.
    std::vector<Path> folders;
    std::vector<Path> parents;
    for (const SessionState::Tab& tab : stored.tabs) {
        folders.push_back(tab.folder);
        // Each tab's fallback is its folder's parent, handed to TabModel, which opens it when the
        // stored folder is no folder.
        parents.push_back(tab.folder.parent_path());
    }
    const std::vector<TabModel*> opened = addTabs(folders, showHidden, parents);
    for (std::size_t t = 0; t < opened.size(); ++t)
        opened[t]->setViewMode(stored.tabs[t].viewMode);
    // The stored index is clamped into range: -1 picks the first tab, and 5 with three tabs picks
    // the last. addTabs already activated the last tab, so setActiveTabID signals again only if
    // this one differs.
    if (!opened.empty())
        setActiveTabID(opened[std::clamp<std::size_t>(static_cast<std::size_t>(std::max(stored.activeTab, 0)), 0,
                                                      opened.size() - 1)]->id());
}

TabModel* PaneModel::activeTab() const
{
    const auto it = std::find_if(m_tabs.begin(), m_tabs.end(),
                                 [this](const TabModel* tab) { return tab->id() == m_activeTabID; });
    // m_tabs is never empty, so front() is a valid answer for an id that names no tab.
    return it != m_tabs.end() ? *it : m_tabs.front();
}

void PaneModel::setActiveTabID(const QUuid& id)
{
    if (m_activeTabID == id)
        return;
    m_activeTabID = id;
    emit activeTabIDChanged();
}

TabModel* PaneModel::addTab(const Path& url, bool showHidden)
{
    return addTabs({url}, showHidden).front();
}

std::vector<TabModel*> PaneModel::addTabs(const std::vector<Path>& urls, bool showHidden,
                                          const std::vector<Path>& fallbacks)
{
    Q_ASSERT(fallbacks.empty() || fallbacks.size() == urls.size());
    std::vector<TabModel*> added;
    if (urls.empty())
        return added;
    added.reserve(urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        auto* tab = new TabModel(urls[i], showHidden, this, fallbacks.empty() ? Path() : fallbacks[i]);
        m_tabs.push_back(tab);
        added.push_back(tab);
    }
    m_activeTabID = added.back()->id();  // a fresh id, so always a change
    emit tabsChanged();
    emit activeTabIDChanged();
    return added;
}

void PaneModel::closeTab(const QUuid& id)
{
    // A lone tab stays, so the pane is never left empty.
    if (m_tabs.size() < 2)
        return;
    const auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [&id](const TabModel* tab) { return tab->id() == id; });
    if (it == m_tabs.end())
        return;
    const auto index = static_cast<std::size_t>(it - m_tabs.begin());
    TabModel* closed = *it;
    m_tabs.erase(it);
    // Both the list and the active tab are settled before anyone is told, so
    // every handler sees a consistent pane.
    const bool activeClosed = m_activeTabID == id;
    if (activeClosed)
        m_activeTabID = m_tabs[index > 0 ? index - 1 : 0]->id();
    emit tabsChanged();
    if (activeClosed)
        emit activeTabIDChanged();
    closed->deleteLater();
}

}  // namespace corvane
