/*
 * Builds the File, Edit, View, Go and Help menus from a fixed table and keeps each entry pointing
 * at the action that should run. Each slot records the action it currently shows; refresh swaps in
 * the active pane's action where it differs, keeping the entry's position, then refreshes both
 * command sets and re-titles the menus in the current language. For the same id, the window's
 * commands take precedence over the pane's. Menus also refresh themselves as they open.
 */
#include "app/views/shell/menu_bar.h"

#include <QMenu>
#include <QMenuBar>

#include "app/views/commands/command_actions.h"

namespace corvane {

namespace {

using C = CommandId;

struct MenuLayout {
    L10nKey title;
    std::vector<std::optional<CommandId>> entries;  // nullopt: a separator
};

// Built once and shared by build and refresh, so both walk the menus and entries in the same
// order.
const std::vector<MenuLayout>& layout()
{
    static const std::vector<MenuLayout> menus = {
        {L10nKey::menuFile, {C::newTab, C::closeTab, C::nextTab, C::previousTab, std::nullopt, C::newFolder,
                             C::newFile, C::openTerminal, std::nullopt, C::connectToServer, std::nullopt, C::settings,
                             std::nullopt, C::quit}},
        {L10nKey::menuEdit, {C::undo, C::redo, std::nullopt, C::cut, C::copy, C::paste, C::copySelectionPaths,
                             C::selectAll, C::selectMatching, C::deselectMatching, C::invertSelection,
                             C::toggleHidden, std::nullopt, C::rename, C::duplicate, C::moveToTrash}},
        {L10nKey::menuView, {C::viewAsList, C::viewAsColumns, C::viewAsIcons, C::largerIcons, C::smallerIcons,
                             std::nullopt, C::reload, C::showFilter, std::nullopt, C::floatOnTop, C::toggleRightPane, C::showTransfers,
                             std::nullopt,
                             C::preview, C::getInfo}},
        {L10nKey::menuGo, {C::goBack, C::goForward, C::goUp, C::editPath, C::findAnything, C::findFiles, std::nullopt,
                           C::focusLeftPane, C::focusRightPane, C::switchPane, C::swapPanes, std::nullopt,
                           C::copyToOtherPane, C::moveToOtherPane}},
        {L10nKey::menuHelp, {C::about}},
    };
    return menus;
}

}  // namespace

MenuBar::MenuBar(QMenuBar* bar, CommandActions* window, PaneActionsSource activePane, QObject* parent)
    : QObject(parent), m_bar(bar), m_window(window), m_activePane(std::move(activePane))
{
    build();
    refresh();
}

// The window's action first, then the active pane's; null when neither has one or there is no
// active pane.
QAction* MenuBar::wanted(CommandId id) const
{
    if (QAction* action = m_window->action(id))
        return action;
    CommandActions* pane = m_activePane();
    return pane != nullptr ? pane->action(id) : nullptr;
}

void MenuBar::build()
{
    for (const MenuLayout& entry : layout()) {
        // Titles start empty; refresh, called right after build, fills them in.
        QMenu* menu = m_bar->addMenu(QString());
        m_menus[entry.title] = menu;
        connect(menu, &QMenu::aboutToShow, this, &MenuBar::refresh);
        for (const auto& slot : entry.entries) {
            if (!slot) {
                menu->addSeparator();
                continue;
            }
            QAction* action = wanted(*slot);
            menu->addAction(action);
            m_slots.push_back({*slot, menu, action});
        }
    }
}

// Inserting the new action before the old one and then removing the old one keeps the entry in
// place: when the right pane becomes active, Copy's slot gets the right pane's action at the left
// pane's position.
void MenuBar::refresh()
{
    // The pane's entries are the active pane's actions.
    for (Slot& slot : m_slots) {
        QAction* action = wanted(slot.id);
        if (action == slot.shown)
            continue;
        slot.menu->insertAction(slot.shown, action);
        slot.menu->removeAction(slot.shown);
        slot.shown = action;
    }
    m_window->refresh();
    if (CommandActions* pane = m_activePane())
        pane->refresh();
    const Localization loc = m_window->context().loc;
    for (const MenuLayout& entry : layout())
        m_menus[entry.title]->setTitle(loc.text(entry.title));
}

// Linear search; the first slot with that id wins, and null means the id is in no menu.
QAction* MenuBar::action(CommandId id) const
{
    for (const Slot& slot : m_slots)
        if (slot.id == id)
            return slot.shown;
    return nullptr;
}

QMenu* MenuBar::menu(L10nKey title) const
{
    const auto found = m_menus.find(title);
    return found == m_menus.end() ? nullptr : found->second;
}

}  // namespace corvane
