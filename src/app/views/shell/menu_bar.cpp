#include "app/views/shell/menu_bar.h"

#include <QMenu>
#include <QMenuBar>

namespace corvane {

namespace {

using C = CommandId;

struct MenuLayout {
    L10nKey title;
    std::vector<std::optional<CommandId>> entries;  // nullopt: a separator
};

const std::vector<MenuLayout>& layout()
{
    static const std::vector<MenuLayout> menus = {
        {L10nKey::menuFile, {C::newTab, C::closeTab, std::nullopt, C::newFolder, C::newFile, std::nullopt, C::settings,
                             std::nullopt, C::quit}},
        {L10nKey::menuEdit, {C::undo, C::redo, std::nullopt, C::cut, C::copy, C::paste, C::copySelectionPaths,
                             C::toggleHidden, std::nullopt, C::rename, C::duplicate, C::moveToTrash}},
        {L10nKey::menuView, {C::reload, std::nullopt, C::floatOnTop, C::toggleRightPane, C::showTransfers, std::nullopt, C::preview,
                             C::getInfo}},
        {L10nKey::menuGo, {C::goBack, C::goForward, C::goUp, std::nullopt, C::focusLeftPane, C::focusRightPane,
                           C::switchPane, C::swapPanes, std::nullopt, C::copyToOtherPane, C::moveToOtherPane}},
        {L10nKey::menuHelp, {C::about}},
    };
    return menus;
}

}  // namespace

MenuBar::MenuBar(QMenuBar* bar, ContextSource context, QObject* parent)
    : QObject(parent), m_bar(bar), m_context(std::move(context))
{
    build();
    refresh();
}

void MenuBar::build()
{
    for (const MenuLayout& entry : layout()) {
        QMenu* menu = m_bar->addMenu(QString());
        m_menus[entry.title] = menu;
        connect(menu, &QMenu::aboutToShow, this, &MenuBar::refresh);
        for (const auto& slot : entry.entries) {
            if (!slot) {
                menu->addSeparator();
                continue;
            }
            const Command& command = CommandTable::command(*slot);
            QAction* action = menu->addAction(CommandTable::iconFor(command), QString());
            action->setShortcuts(command.shortcuts);
            // Item keys stay with the item views; here they are only shown.
            action->setShortcutContext(command.scope == ShortcutScope::window ? Qt::WindowShortcut : Qt::WidgetShortcut);
            action->setCheckable(static_cast<bool>(command.checked));
            connect(action, &QAction::triggered, this, [this, id = *slot] { run(id); });
            m_actions[*slot] = action;
        }
    }
}

void MenuBar::refresh()
{
    const CommandContext context = m_context();
    for (const MenuLayout& entry : layout())
        m_menus[entry.title]->setTitle(context.loc.text(entry.title));
    for (const auto& [id, action] : m_actions) {
        const Command& command = CommandTable::command(id);
        const bool present = CommandTable::isPresent(id, context);
        action->setText(CommandTable::textFor(command, context));
        action->setEnabled(present && (!command.enabled || command.enabled(context)));
        if (command.checked)
            action->setChecked(present && command.checked(context));
    }
}

void MenuBar::run(CommandId id)
{
    const CommandContext context = m_context();
    const Command& command = CommandTable::command(id);
    // A shortcut can fire while the state has moved on since the last refresh.
    if (!CommandTable::isPresent(id, context) || (command.enabled && !command.enabled(context)))
        return;
    command.run(context);
    refresh();
}

QAction* MenuBar::action(CommandId id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

QMenu* MenuBar::menu(L10nKey title) const
{
    const auto found = m_menus.find(title);
    return found == m_menus.end() ? nullptr : found->second;
}

}  // namespace corvane
